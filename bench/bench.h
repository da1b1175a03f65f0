// bench.h -- what several benchmarks share: a scratch folder under /tmp and
// a zlib stream inflated to its end with nothing kept.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>
#include <zlib.h>

namespace bench {

// A fresh folder under /tmp, removed with everything in it at the end of
// the benchmark; ok() is false when none could be made.
class ScratchDir {
  public:
    ScratchDir() {
        char pattern[] = "/tmp/vlrk-bench-XXXXXX";
        if (const char *dir = mkdtemp(pattern))
            path_ = dir;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    bool ok() const { return !path_.empty(); }
    const std::filesystem::path &path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Inflates `stream` into `sink` over and over until it stops; zlib's last
// result (Z_STREAM_END when the stream was whole).
inline int InflateToEnd(z_stream &stream, std::vector<Bytef> &sink) {
    int result;
    do {
        stream.next_out = sink.data();
        stream.avail_out = static_cast<uInt>(sink.size());
        result = inflate(&stream, Z_NO_FLUSH);
    } while (result == Z_OK);
    return result;
}

} // namespace bench
