/*
 * Runs a small HTTP server inside the test process, on Winsock or POSIX sockets. The constructor
 * binds a loopback port; startListening starts one accepting thread, which gives each accepted
 * connection a worker thread. A worker reads one request, has answerFor record it and choose the
 * reply, sends that and closes. mutex_ guards the reply sources, the request record, the worker
 * list and the stop flag, so a test may change replies or read the record while workers run.
 */
#include "stand_in_server.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cctype>
#include <stdexcept>

namespace kavilo::testing {
namespace {

#ifdef _WIN32
constexpr int MSG_NOSIGNAL = 0;
constexpr int SOCK_CLOEXEC = 0;
constexpr int SHUT_WR = SD_SEND;
int poll(pollfd* fds, unsigned long count, int timeout) { return ::WSAPoll(fds, count, timeout); }
int closeSocket(int socket) { return ::closesocket(static_cast<SOCKET>(socket)); }
// The cast turns INVALID_SOCKET into -1, so the shared code can test for a negative value on both
// platforms.
int acceptConnection(int listener) {
    return static_cast<int>(::accept(static_cast<SOCKET>(listener), nullptr, nullptr));
}
// Winsock calls fail until WSAStartup has run; this initialiser gets it done in time for the first
// server a test builds.
const bool kWinsockStarted = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}();
#else
int closeSocket(int socket) { return ::close(socket); }
int acceptConnection(int listener) { return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); }
#endif

using PollHandle = decltype(pollfd::fd);

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// send may take only part of the data, so it is repeated from the first unsent byte. MSG_NOSIGNAL
// makes a client that has gone away show up as false instead of a signal that could end the test
// process.
bool sendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 410:
            return "Gone";
        case 413:
            return "Payload Too Large";
        case 429:
            return "Too Many Requests";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

}  // namespace

StandInServer::StandInServer(bool listenNow) {
    listener_ = static_cast<int>(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listener_ < 0) throw std::runtime_error("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname then reads back which, and port_ keeps
    // it in host byte order.
    address.sin_port = 0;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("bind");
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (listenNow) startListening();
}

StandInServer::~StandInServer() {
    {
        // The flag changes under the mutex so that a worker about to wait on stopped_ cannot miss
        // the wake-up. The acceptor is joined before the workers because it alone adds to
        // workers_, which is then walked without a lock.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    if (acceptor_.joinable()) acceptor_.join();
    for (auto& worker : workers_) worker.join();
    closeSocket(listener_);
}

void StandInServer::startListening() {
    // Bound but not listening, the port refuses connections; from here on it accepts them.
    if (::listen(listener_, 16) != 0) throw std::runtime_error("listen");
    // Call this once per server: assigning to acceptor_ while it holds a running thread ends the
    // process.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

void StandInServer::script(std::vector<ScriptedResponse> responses) {
    std::lock_guard lock(mutex_);
    script_.assign(responses.begin(), responses.end());
}

void StandInServer::setFallback(ScriptedResponse response) {
    std::lock_guard lock(mutex_);
    fallback_ = std::move(response);
}

// answerFor calls the handler with mutex_ held, so a handler must not call script, requests or
// another locking method of this server, or it deadlocks.
void StandInServer::setHandler(std::function<ScriptedResponse(const RecordedRequest&)> handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::vector<RecordedRequest> StandInServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void StandInServer::acceptLoop() {
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        pollfd waiting{static_cast<PollHandle>(listener_), POLLIN, 0};
        // The 50 ms limit brings the loop back to look at stopping_ even when no client connects.
        if (poll(&waiting, 1, 50) <= 0) continue;
        int connection = acceptConnection(listener_);
        if (connection < 0) continue;
        std::lock_guard lock(mutex_);
        workers_.emplace_back([this, connection] { serve(connection); });
    }
}

ScriptedResponse StandInServer::answerFor(const RecordedRequest& request) {
    // One lock covers recording and choosing, so parallel workers take different script entries,
    // in the order of the record. A request is in the record before its answer goes out. With two
    // entries scripted and no handler, the third request gets the fallback.
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    if (handler_) return handler_(request);
    if (script_.empty()) return fallback_;
    ScriptedResponse next = script_.front();
    script_.pop_front();
    return next;
}

void StandInServer::serve(int connection) {
    std::string data;
    char chunk[8192];
    std::size_t headerEnd = std::string::npos;
    while (headerEnd == std::string::npos) {
        ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
        if (n <= 0) {
            closeSocket(connection);
            return;
        }
        data.append(chunk, static_cast<std::size_t>(n));
        headerEnd = data.find("\r\n\r\n");
    }
    RecordedRequest request;
    std::size_t lineEnd = data.find("\r\n");
    std::string requestLine = data.substr(0, lineEnd);
    std::size_t firstSpace = requestLine.find(' ');
    std::size_t secondSpace = requestLine.find(' ', firstSpace + 1);
    request.method = requestLine.substr(0, firstSpace);
    // For GET /a HTTP/1.1 the spaces are at 3 and 6, so the target starts at 4 and is 6 - 3 - 1 =
    // 2 characters long.
    request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    std::size_t position = lineEnd + 2;
    while (position < headerEnd) {
        std::size_t end = data.find("\r\n", position);
        std::string line = data.substr(position, end - position);
        std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(value.begin());
            request.headers[lower(line.substr(0, colon))] = value;
        }
        position = end + 2;
    }
    std::size_t contentLength = 0;
    // A CONNECT request has no content, whatever its headers say (Wine's WinHTTP copies the
    // request's own Content-Length into the CONNECT it sends a proxy); waiting for one would hang.
    if (auto it = request.headers.find("content-length");
        it != request.headers.end() && request.method != "CONNECT") {
        contentLength = std::stoul(it->second);
    }
    // The last read may have brought part of the body along with the headers; the loop below
    // fetches what is still owed.
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < contentLength) {
        ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        request.body.append(chunk, static_cast<std::size_t>(n));
    }

    ScriptedResponse response = answerFor(request);
    if (response.delay.count() > 0) {
        std::unique_lock lock(mutex_);
        // Gives up the mutex while waiting, so other workers carry on, and ends early once the
        // destructor sets stopping_.
        stopped_.wait_for(lock, response.delay, [this] { return stopping_; });
    }
    // With cutShort a 2-byte body is announced as 102, so the client sees the connection end while
    // it still expects 100 bytes.
    std::size_t announced = response.body.size() + (response.cutShort ? 100 : 0);
    std::string text = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) +
                       "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(announced) +
                       "\r\nConnection: close\r\n\r\n" + response.body;
    sendAll(connection, text);
    ::shutdown(connection, SHUT_WR);
    // Let the client read everything before the socket goes away.
    pollfd waiting{static_cast<PollHandle>(connection), POLLIN, 0};
    poll(&waiting, 1, 200);
    closeSocket(connection);
}

}  // namespace kavilo::testing
