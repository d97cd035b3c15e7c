#include "sim/base/process_log.h"

#include "common/files.h"
#include "common/paths.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace pvx::sim {
namespace {

constexpr std::size_t log_kept = log_limit / 2;

// Beyond this one turn of the loop leaves the rest for the next, so that a chatty process cannot
// hold up the others. It is more than a pipe holds.
constexpr std::size_t most_per_take = 1 << 20;

} // namespace

process_log::process_log(event_loop& loop, std::string_view path) : loop_(loop)
{
    // The folder is held open, since the root of the path may change while the log lives.
    const auto slash = path.rfind('/');
    name_ = path.substr(slash + 1);
    make_parent_folders(path);
    folder_ = open_file(path.substr(0, slash + 1), O_PATH | O_DIRECTORY);
    file_ = open_file(path, O_RDWR | O_CREAT | O_APPEND);
    struct stat status {};
    if (!folder_ || !file_ || ::fstat(file_.get(), &status) != 0)
        return;
    size_ = static_cast<std::size_t>(status.st_size);

    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0)
        return;
    reader_.reset(ends[0]);
    writer_.reset(ends[1]);
    set_nonblocking(reader_.get());
    loop_.watch_always(reader_.get(), [this] { take(); });
}

process_log::~process_log()
{
    take();
    if (reader_)
        loop_.close(reader_);
}

void process_log::take()
{
    std::array<std::uint8_t, 64 * 1024> block;
    for (std::size_t taken = 0; reader_ && taken < most_per_take;) {
        const auto count =
            retry_interrupted([&] { return ::read(reader_.get(), block.data(), block.size()); });
        if (count < 0 && errno == EAGAIN)
            return;
        if (count <= 0) {
            loop_.close(reader_); // every writer has gone
            return;
        }
        append(byte_view(block).first(static_cast<std::size_t>(count)));
        taken += static_cast<std::size_t>(count);
    }
}

void process_log::append(byte_view data)
{
    if (!write_all(file_.get(), data))
        return;
    size_ += data.size();
    if (size_ > log_limit)
        keep_newest();
}

void process_log::keep_newest()
{
    bytes newest(log_kept);
    const auto count = ::pread(file_.get(), newest.data(), newest.size(),
                               static_cast<off_t>(size_ - newest.size()));
    const auto line_end = std::ranges::find(newest, '\n');
    const byte_view kept = line_end == newest.end()
                               ? byte_view(newest)
                               : byte_view(newest).subspan(line_end - newest.begin() + 1);

    // A reader sees the old file or the new one, never half of either.
    const std::string draft = name_ + ".new";
    unique_fd replacement(::openat(folder_.get(), draft.c_str(),
                                   O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600));
    if (count == std::ssize(newest) && replacement && write_all(replacement.get(), kept) &&
        ::renameat(folder_.get(), draft.c_str(), folder_.get(), name_.c_str()) == 0) {
        file_ = std::move(replacement);
        size_ = kept.size();
        return;
    }
    // A log that cannot be cut begins afresh, rather than grow without end.
    ::unlinkat(folder_.get(), draft.c_str(), 0);
    if (::ftruncate(file_.get(), 0) == 0)
        size_ = 0;
}

} // namespace pvx::sim
