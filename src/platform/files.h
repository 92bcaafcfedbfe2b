// Whole-file reading and crash-safe writing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantry {

// Reads a whole file, or its first `limit` bytes. Returns nothing when it
// cannot be opened or read; `error` then says why.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error = nullptr,
                                         std::size_t limit = static_cast<std::size_t>(-1));

// Creates or truncates `path` and writes `bytes`; for exported files, where
// speed matters more than surviving a crash mid-write.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Writes `bytes` to a temporary file beside `path`, flushes it to the disk and
// only then renames it over `path`, so a failure at any point leaves the old
// file as it was. An existing file keeps its permissions; a symbolic link is
// followed so the link itself stays. Returns false with `error` set on failure.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr);

}  // namespace vantry
