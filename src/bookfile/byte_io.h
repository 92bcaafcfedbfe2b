// Bounds-checked little-endian reading and writing of book file bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vantry {

class ByteReader {
 public:
  explicit ByteReader(std::string_view data) : data_(data) {}

  std::size_t Remaining() const { return data_.size() - pos_; }
  // Copies exactly `n` bytes, or consumes the rest of the data and fails.
  bool Read(void* dst, std::size_t n) {
    if (n > Remaining()) {
      pos_ = data_.size();
      return false;
    }
    if (n) std::memcpy(dst, data_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  // The next `n` bytes without copying them, or nothing (and the rest consumed).
  bool Take(std::size_t n, std::string_view& out) {
    if (n > Remaining()) {
      pos_ = data_.size();
      return false;
    }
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
    if (n > Remaining()) {
      pos_ = data_.size();
      return false;
    }
    pos_ += n;
    return true;
  }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

inline void PutU16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

}  // namespace vantry
