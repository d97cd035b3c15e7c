#include "common/syscfg.h"

#include "common/console.h"
#include "common/files.h"

#include <algorithm>
#include <map>
#include <sys/file.h>

namespace pvx {
namespace {

constexpr std::string_view saved_path = "/etc/syscfg";
constexpr std::string_view unsaved_path = "/var/run/syscfg.unsaved";
constexpr std::string_view lock_path = "/var/run/syscfg.lock";
constexpr std::string_view apply_path = "/etc/syscfg.apply";
constexpr mode_t owner_only = 0600; // the store holds passwords

using value_map = std::map<std::string, std::string, std::less<>>;

/// The key and value of a line; `found` is false for comments and other lines without a setting.
text_halves parse_line(std::string_view line)
{
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line.starts_with('#') ? text_halves{} : split_once(line, '=');
}

value_map parse(std::string_view content)
{
    value_map values;
    for (std::string_view line : words(content, "\n")) {
        if (const auto [key, value, found] = parse_line(line); found)
            values.insert_or_assign(std::string(key), std::string(value));
    }
    return values;
}

/// The content with the changes made in place and new keys at the end; comments stay.
std::string merge(std::string_view content, const value_map& changes)
{
    value_map additions = changes;
    std::string merged;
    while (!content.empty()) {
        const text_halves lines = split_once(content, '\n');
        const text_halves setting = parse_line(lines.before);
        const auto change = setting.found ? changes.find(setting.before) : changes.end();
        if (change == changes.end()) {
            merged += format("%s\n", lines.before);
        } else {
            merged += format("%s=%s\n", change->first, change->second);
            additions.erase(change->first);
        }
        content = lines.after;
    }
    for (const auto& [key, value] : additions)
        merged += format("%s=%s\n", key, value);
    return merged;
}

bool same_version(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

/// A file's values, parsed again only when the file has changed.
class cached_file {
public:
    explicit cached_file(std::string_view path) : path_(path) {}

    std::optional<std::string> find(std::string_view key)
    {
        const auto status = file_status(path_);
        if (!status || !file_ || !same_version(*status, version_))
            load(status.has_value());
        const auto entry = values_.find(key);
        return entry == values_.end() ? std::nullopt : std::optional(entry->second);
    }

private:
    void load(bool exists)
    {
        file_ = exists ? open_file(path_, O_RDONLY) : unique_fd();
        const bool readable = file_ && ::fstat(file_.get(), &version_) == 0;
        values_ = parse(readable ? read_all(file_.get()).value_or("") : "");
    }

    std::string_view path_;
    // Held open so that its inode number cannot be given to a successor: time stamps alone are too
    // coarse to tell two quick changes apart.
    unique_fd file_;
    struct stat version_ {};
    value_map values_;
};

/// Writers take turns; readers need no lock, since files are only ever replaced whole.
unique_fd lock_store()
{
    make_parent_folders(lock_path);
    unique_fd lock = open_file(lock_path, O_RDWR | O_CREAT, owner_only);
    if (!lock || retry_interrupted([&] { return ::flock(lock.get(), LOCK_EX); }) != 0)
        return {};
    return lock;
}

/// A missing file is empty; one that cannot be read must not be written over.
std::optional<std::string> read_store_file(std::string_view path)
{
    auto content = read_file(path);
    return !content && errno == ENOENT ? std::string() : std::move(content);
}

bool update_file(std::string_view path, const value_map& changes, durability kind)
{
    const auto content = read_store_file(path);
    return content && make_parent_folders(path) &&
           replace_file(path, as_bytes(merge(*content, changes)), owner_only, kind);
}

bool is_line_end(char c)
{
    return c == '\n' || c == '\r' || c == '\0';
}

bool is_valid_key(std::string_view key)
{
    return !key.empty() && !key.starts_with('#') && !contains(key, "=") &&
           std::ranges::none_of(key, is_line_end);
}

bool report_failure(std::string_view action)
{
    print_error("syscfg: cannot %s: %m\n", action);
    return false;
}

} // namespace

std::optional<std::string> getsyscfg(std::string_view key)
{
    static cached_file unsaved(unsaved_path);
    static cached_file saved(saved_path);

    // In this order, a value that another process is just saving is found in one or the other.
    auto value = unsaved.find(key);
    return value ? value : saved.find(key);
}

std::string syscfg_text(std::string_view key)
{
    return getsyscfg(key).value_or("");
}

bool syscfg_flag(std::string_view key)
{
    return getsyscfg(key) == "1";
}

bool setsyscfg(std::string_view key, std::string_view value)
{
    if (!is_valid_key(key))
        return false;
    std::string one_line(value);
    std::ranges::replace_if(one_line, is_line_end, ' ');

    const unique_fd lock = lock_store();
    if (!lock ||
        !update_file(unsaved_path, {{std::string(key), one_line}}, durability::survives_crash))
        return report_failure("set a value");
    return true;
}

bool syscfg_apply()
{
    return !file_status(apply_path) || run_program(apply_path, {"syscfg.apply"}) ||
           report_failure("apply");
}

bool syscfg_save()
{
    const unique_fd lock = lock_store();
    const auto unsaved = lock ? read_store_file(unsaved_path) : std::nullopt;
    if (unsaved && unsaved->empty())
        return true; // spare the flash
    if (!unsaved || !update_file(saved_path, parse(*unsaved), durability::survives_power_loss))
        return report_failure("save");
    remove_file(unsaved_path);
    return true;
}

} // namespace pvx
