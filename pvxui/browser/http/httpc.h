// A small HTTP/1.0 client. It is bound to one server, makes one connection for each request, and
// blocks until it has its answer. Failures are logged and leave the client ready for a new request.
//
// A request: httpcInitRequest, any httpcPushVar and httpcAddHeader, httpcSendRequest,
// httpcGetResponse, then httpcRecvResponse until the body ends.
#pragma once

#include "browser/http/url.h"
#include "common/format.h"
#include "common/socket.h"

#include <memory>

namespace pvx::ui {

enum class http_method { get, post };

/// A secret value is sent like any other and never logged.
enum class secrecy { open, secret };

constexpr int http_ok = 200;

struct httpc_var {
    std::string name;
    std::string value;
    secrecy kind = secrecy::open;
};

struct httpc_response {
    int status = 0; // 0 until the head has been read
    std::string reason;
    std::string content_type;
    int content_length = 0;

    std::string buffer; // received, and unread from `position` on
    std::size_t position = 0;
    bool ended = false; // the server has nothing more
};

struct httpc {
    httpc(std::string_view host, std::uint16_t port) : server{std::string(host), port} {}
    httpc(const httpc&) = delete;
    ~httpc();

    host_port server; // what "127.0.0.1" in an address stands for
    unique_fd connection;

    http_method method = http_method::get;
    http_url url;
    std::string request_content_type; // empty for no such header
    std::vector<httpc_var> vars;      // the form; dropped when the answer is read

    /// Sent with the request, then replaced by the answer's headers and cookies, which the next
    /// request carries back.
    std::vector<httpc_var> headers;

    httpc_response response;
    std::string error_text; // of the last system error
};

/// Nothing without a host or a port. Destroying the client closes it.
std::unique_ptr<httpc> httpcOpenClient(std::string_view host, std::uint16_t port);

/// Forgets the last answer. The form, the headers and the content type stay.
bool httpcInitRequest(httpc& client, http_method method, std::string_view url);

void httpcSetContentType(httpc& client, std::string_view type);

/// The first value of a name is the one that counts, here and for headers.
void httpcPushVar(httpc& client, std::string_view name, std::string_view value,
                  secrecy kind = secrecy::open);
void httpcFreeVars(httpc& client);
std::optional<std::string_view> httpcGetVar(const httpc& client, std::string_view name);

void httpcAddHeader(httpc& client, std::string_view name, std::string_view value);

/// One for each "name: value" line of the block.
void httpcAddHeaders(httpc& client, std::string_view block);

void httpcFreeHeaders(httpc& client);
std::optional<std::string_view> httpcGetHeader(const httpc& client, std::string_view name);

/// Connects and sends. A connection that fails costs one second more, which paces retries.
bool httpcSendRequest(httpc& client);

/// Reads the head of the answer and gives its status. Redirects are followed, at most five in a
/// row, when the headers are recorded.
std::optional<int> httpcGetResponse(httpc& client, bool record_headers = true);

/// The next piece of the body, in place and valid until the next call; empty at the body's end.
std::optional<std::string_view> httpcRecvResponse(httpc& client, std::size_t most);

/// The same as a copy, and without waiting for the buffer to fill.
std::optional<std::string> httpcReadResponse(httpc& client, std::size_t most);

/// What has been received of the body and not yet handed out.
std::string_view httpcGetContent(const httpc& client);

/// Gives the request up for the reason in errno, which is logged and kept as the error text.
void httpcAbort(httpc& client, source_place place = source_place::here());

} // namespace pvx::ui
