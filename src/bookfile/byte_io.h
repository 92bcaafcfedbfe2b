// Bounds-checked little-endian reading and writing of book file bytes.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vantry {

class ByteReader {
 public:
  // Reads bytes the caller holds.
  explicit ByteReader(std::string_view data) : data_(data) {}
  // Reads bytes as `source` gives them, a piece at a time, so that a large
  // file is never whole in memory: it fills the buffer it is given and
  // returns how many bytes it put there, 0 at the end, or -1 on a failure
  // (with errno set). What Take hands out stays valid until the next call.
  using Source = std::function<long(char*, std::size_t)>;
  explicit ByteReader(Source source) : source_(std::move(source)) {}

  // True when no byte is left.
  bool AtEnd() { return !Fill(1); }
  // The errno of a failed read of the source, or 0.
  int error() const { return error_; }
  // Copies exactly `n` bytes, or consumes the rest of the data and fails.
  bool Read(void* dst, std::size_t n) {
    if (!Fill(n)) return Exhaust();
    if (n) std::memcpy(dst, data_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  // The next `n` bytes without copying them, or nothing (and the rest consumed).
  bool Take(std::size_t n, std::string_view& out) {
    if (!Fill(n)) return Exhaust();
    out = data_.substr(pos_, n);
    pos_ += n;
    return true;
  }
  bool U16(std::uint16_t& value) {
    unsigned char b[2];
    if (!Read(b, 2)) return false;
    value = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    return true;
  }
  bool I16(std::int16_t& value) {
    std::uint16_t u;
    if (!U16(u)) return false;
    value = static_cast<std::int16_t>(u);
    return true;
  }
  bool Skip(std::size_t n) {
    if (!Fill(n)) return Exhaust();
    pos_ += n;
    return true;
  }

 private:
  static constexpr std::size_t kChunk = 1 << 18;
  // Makes `n` bytes available from pos_; false when the data ends first.
  bool Fill(std::size_t n) {
    if (n <= data_.size() - pos_) return true;
    if (!source_ || ended_) return false;
    // The unread rest (shorter than `n`) moves to the front; the buffer
    // grows only for a request larger than any before. It is not zeroed:
    // only what the source puts there is read, and a small file touches
    // few of its pages.
    const std::size_t rest = data_.size() - pos_;
    if (capacity_ < std::max(kChunk, n)) {
      const std::size_t size = std::max(kChunk, n);
      std::unique_ptr<char[]> bigger(new char[size]);
      if (rest > 0) std::memcpy(bigger.get(), data_.data() + pos_, rest);
      buffer_ = std::move(bigger);
      capacity_ = size;
    } else if (rest > 0) {
      std::memmove(buffer_.get(), data_.data() + pos_, rest);
    }
    pos_ = 0;
    std::size_t end = rest;
    while (end < n && !ended_) {
      const long got = source_(buffer_.get() + end, capacity_ - end);
      if (got < 0) error_ = errno;
      if (got <= 0) ended_ = true;
      else end += static_cast<std::size_t>(got);
    }
    data_ = std::string_view(buffer_.get(), end);
    return n <= data_.size();
  }
  bool Exhaust() {
    pos_ = data_.size();
    if (source_) {
      ended_ = true;  // as with bytes in memory, nothing more is read
      data_ = {};
      pos_ = 0;
    }
    return false;
  }

  std::string_view data_;
  std::size_t pos_ = 0;
  Source source_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  bool ended_ = false;
  int error_ = 0;
};

inline void PutU16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

}  // namespace vantry
