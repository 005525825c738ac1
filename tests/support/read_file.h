// Reading a whole file. Reading through std::istreambuf_iterator costs
// several calls per byte, which in the sanitized, unoptimised test build
// makes file reads a large part of a test run's time; these read the size the
// file system reports in one call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

namespace detail {

// The file's bytes; empty when it cannot be opened. The size the file system
// reports is read at once, then reading goes on in chunks to the end: /proc
// files report 0, pipes report none, and a file may grow while it is read.
template <class Bytes>
Bytes ReadWholeFile(const std::filesystem::path& path) {
    static_assert(sizeof(typename Bytes::value_type) == 1);
    Bytes data;
    std::ifstream in(path, std::ios::binary);
    if (!in) return data;
    // A read error (such as reading a folder) throws, rather than passing
    // for a short file.
    in.exceptions(std::ios::badbit);
    std::error_code ec;
    const std::uintmax_t reported = std::filesystem::file_size(path, ec);
    std::size_t filled = 0;
    if (!ec && reported > 0) {
        data.resize(static_cast<std::size_t>(reported));
        in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(reported));
        filled = static_cast<std::size_t>(in.gcount());
    }
    constexpr std::size_t kChunk = 64 * 1024;
    while (in && in.peek() != std::ifstream::traits_type::eof()) {
        data.resize(filled + kChunk);
        in.read(reinterpret_cast<char*>(data.data()) + filled, static_cast<std::streamsize>(kChunk));
        filled += static_cast<std::size_t>(in.gcount());
    }
    data.resize(filled);
    return data;
}

}  // namespace detail

// The file's content; empty when it cannot be opened.
inline std::string ReadFileText(const std::filesystem::path& path) {
    return detail::ReadWholeFile<std::string>(path);
}

// The file's bytes; empty when it cannot be opened.
inline std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    return detail::ReadWholeFile<std::vector<uint8_t>>(path);
}

}  // namespace testsupport
