/*
 * Answers the phone's browser from the call lists and the phone book, and changes them on request.
 * The routes tie each address to a function that returns a whole page, which answer_with turns
 * into a handler; add_call sets only a status. Requests run one after another on the thread that
 * called run_web, and the steps that read, alter and rewrite a file rely on that.
 */
#include "sim/web/web.h"

#include "common/text.h"
#include "sim/base/root.h"
#include "sim/web/pages.h"

#include <httplib.h>

namespace pvx::sim {
namespace {

using httplib::Request;
using httplib::Response;

constexpr std::size_t max_request_body = 4096;

// Old entries with exactly this number go first, so saving it again replaces the name, moves the
// entry to the front and drops its further_fields. In a book of 200, a new number would make 201
// and is not saved, while a known one still fits.
std::string add_entry(const Request& request)
{
    const book_entry entry{request.get_param_value("name"), request.get_param_value("number")};
    if (dial_text(entry.number).empty())
        return closing_page("Not a number");
    std::vector<book_entry> entries = read_phone_book();
    std::erase_if(entries, [&](const book_entry& old) { return old.number == entry.number; });
    entries.insert(entries.begin(), entry);
    return closing_page(write_phone_book(entries) ? "Saved" : "Not saved");
}

std::string delete_entry(const Request& request)
{
    std::vector<book_entry> entries = read_phone_book();
    const std::string number = request.get_param_value("number");
    // The count of erased entries becomes a truth value; at zero the file is not written.
    const bool found =
        std::erase_if(entries, [&](const book_entry& entry) { return entry.number == number; });
    return closing_page(found && write_phone_book(entries) ? "Deleted" : "Not deleted");
}

void add_call(const Request& request, Response& response)
{
    const auto field = [&](const char* name) { return request.get_param_value(name); };
    // Only a name from the table goes on to add_to_call_list, which builds a file path from it.
    const auto kind = std::ranges::find_if(
        call_list_kinds, [&](const call_list_kind& each) { return field("type") == each.list; });
    const call_record call{field("number"), field("name"), to_unsigned(field("time")),
                           to_int(field("duration"))};
    if (kind == call_list_kinds.end())
        response.status = 400;
    else if (!add_to_call_list(kind->list, call))
        response.status = 500;
}

// A bare line feed answers for an empty list, and for a newest number that dial_text turns down;
// older calls are not tried.
std::string last_number(const call_list_kind& kind)
{
    const auto calls = read_call_list(kind.list);
    return (calls.empty() ? "" : dial_text(calls.front().number)) + "\n";
}

template <class Make>
httplib::Server::Handler answer_with(Make make)
{
    return [make](const Request& request, Response& response) {
        const char* type = request.path.ends_with(".txt") ? "text/plain" : "text/xml";
        if constexpr (std::is_invocable_v<Make>)
            response.set_content(make(), type);
        else
            response.set_content(make(request), type);
    };
}

void add_routes(httplib::Server& server)
{
    server.Post("/pvxui/calllist_add.xml", add_call);
    server.Get("/pages/pvxui/main.xml", answer_with([] { return main_page(true); }));
    server.Get("/pages/pvxui/main2.xml", answer_with([] { return main_page(false); }));
    for (const call_list_kind& kind : call_list_kinds) {
        // The handler outlives the loop but may keep the reference, as the table lasts as long as
        // the program.
        server.Get(kind.page, answer_with([&kind] { return call_list_page(kind); }));
        server.Get(kind.last_number_page, answer_with([&kind] { return last_number(kind); }));
    }
    server.Get(dial_address, answer_with([](const Request& request) {
                   return dial_page(request.get_param_value("number"));
               }));
    server.Get(book_address, answer_with([] { return book_page("Phone book", dial_address); }));
    server.Get(new_entry_address, answer_with(new_entry_page));
    server.Post(new_entry_address, answer_with(add_entry));
    server.Get(delete_entry_address,
               answer_with([] { return book_page("Delete entry", deleted_entry_address); }));
    server.Get(deleted_entry_address, answer_with(delete_entry));
}

/// One request at a time, so the records need no lock.
struct no_threads : httplib::TaskQueue {
    // The accepting thread runs the task itself, so the next connection waits until it returns.
    void enqueue(std::function<void()> task) override { task(); }
    void shutdown() override {}
};

} // namespace

int run_web()
{
    httplib::Server server;
    add_routes(server);
    // This makes /var/www, as set_mount_point refuses a folder that does not exist.
    make_parent_folders("/var/www/pages");
    server.set_mount_point("/", platform_path("/var/www"));
    server.new_task_queue = [] { return std::make_unique<no_threads>().release(); };
    server.set_payload_max_length(max_request_body);
    // With a single thread, a connection kept open would hold up the others.
    server.set_keep_alive_max_count(1);

    // The library's default would let a second server share the port.
    server.set_socket_options([](int fd) { set_socket_option(fd, SOL_SOCKET, SO_REUSEADDR, 1); });
    const ipv4_endpoint where = web_endpoint();
    server.listen(to_string(where.address), where.port);
    // While the server runs, listen blocks, so this is reached only when it could not start or has
    // stopped.
    fail("serve pages at " + to_string(where));
}

} // namespace pvx::sim
