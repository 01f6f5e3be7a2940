/*
 * Runs non-blocking TCP over BSD sockets and reports failure through the return value and an error
 * text. ResolveTcpAddress fills a TcpAddress, Connect starts a connection to it, PollConnect is
 * asked until the state leaves CONNECTING, and Send and Receive work only in CONNECTED.
 * TcpListener binds the loopback address and hands each accepted descriptor to a TcpSocket, which
 * then owns it. In both classes a _handle of -1 means no socket, so Close can be called
 * repeatedly.
 */
#include "platform/network/tcp_socket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelv::platform {

namespace {

std::string SystemError(int code) { return std::strerror(code); }

// Small messages go out at once rather than waiting to be joined with the next (Nagle).
void SendAtOnce(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

std::string AddressText(const sockaddr* address) {
  char host[INET6_ADDRSTRLEN] = "?";
  uint16_t port = 0;
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
    port = ntohs(v4->sin_port);
    return std::string(host) + ":" + std::to_string(port);
  }
  const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
  inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
  port = ntohs(v6->sin6_port);
  return "[" + std::string(host) + "]:" + std::to_string(port);
}

}  // namespace

bool ResolveTcpAddress(const std::string& host, uint16_t port, TcpAddress& out, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string name = host.empty() ? "localhost" : host;
  const int status = getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (status != 0) {
    error = "cannot look up " + name + " (" + gai_strerror(status) + ")";
    return false;
  }
  bool ok = false;
  for (const addrinfo* a = found; a && !ok; a = a->ai_next) {
    if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > out.bytes.size()) continue;
    std::memcpy(out.bytes.data(), a->ai_addr, a->ai_addrlen);
    out.length = uint32_t(a->ai_addrlen);
    out.text = AddressText(a->ai_addr);
    ok = true;
  }
  freeaddrinfo(found);
  if (!ok) error = name + " has no IPv4 or IPv6 address";
  return ok;
}

TcpSocket::~TcpSocket() { Close(); }

// True means connected or still under way; PollConnect tells which. An earlier connection is
// closed first, even when the new attempt then fails.
bool TcpSocket::Connect(const TcpAddress& address, std::string& error) {
  Close();
  const auto* target = reinterpret_cast<const sockaddr*>(address.bytes.data());
  const int fd = socket(target->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = "cannot make a socket (" + SystemError(errno) + ")";
    return false;
  }
  SendAtOnce(fd);
  // Stored before connect, so that Close below can release the descriptor if the attempt fails.
  _handle = fd;
  if (connect(fd, target, socklen_t(address.length)) == 0) {
    _state = CONNECTED;
    return true;
  }
  if (errno == EINPROGRESS) {
    _state = CONNECTING;
    return true;
  }
  // The text is made before Close, because close may change errno.
  error = SystemError(errno);
  Close();
  return false;
}

TcpSocket::State TcpSocket::PollConnect(std::string& error) {
  if (_state != CONNECTING) return _state;
  pollfd entry{int(_handle), POLLOUT, 0};
  // With a zero timeout poll returns at once; 0 means the attempt has not ended yet.
  if (poll(&entry, 1, 0) == 0) return CONNECTING;
  int code = 0;
  socklen_t length = sizeof code;
  // Being writable only says that the attempt ended. SO_ERROR says how: 0 for success, otherwise a
  // code such as ECONNREFUSED.
  if (getsockopt(int(_handle), SOL_SOCKET, SO_ERROR, &code, &length) != 0) code = errno;
  if (code != 0) {
    error = SystemError(code);
    Close();
    return CLOSED;
  }
  _state = CONNECTED;
  return CONNECTED;
}

// Returns how many bytes the system took, which can be fewer than size: 600 of 1000 leaves the
// caller 400 to send again. 0 means try later and -1 is a failure, after which the socket stays
// open until Close.
int64_t TcpSocket::Send(const void* data, size_t size, std::string& error) {
  if (_state != CONNECTED) {
    error = "not connected";
    return -1;
  }
  // MSG_NOSIGNAL: a closed connection is an error to report, not a SIGPIPE that ends the program.
  const ssize_t sent = send(int(_handle), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent >= 0) return sent;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  error = SystemError(errno);
  return -1;
}

int64_t TcpSocket::Receive(void* data, size_t size, std::string& error) {
  if (_state != CONNECTED) {
    error = "not connected";
    return -1;
  }
  const ssize_t got = recv(int(_handle), data, size, MSG_DONTWAIT);
  if (got > 0) return got;
  // recv reports the end of the stream as 0, which becomes -1 here because this method's own 0
  // means that nothing has arrived yet.
  if (got == 0) {
    error = "closed by the other end";
    return -1;
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  error = SystemError(errno);
  return -1;
}

void TcpSocket::Close() {
  if (_handle >= 0) close(int(_handle));
  _handle = -1;
  _state = CLOSED;
}

TcpListener::~TcpListener() { Close(); }

// With port 0 the system picks a free port, and getsockname reads it back into address for _port.
bool TcpListener::Listen(uint16_t port, std::string& error) {
  Close();
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = "cannot make a socket (" + SystemError(errno) + ")";
    return false;
  }
  _handle = fd;
  const int on = 1;
  // Lets bind succeed while earlier connections on this port are still in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port) + " (" + SystemError(errno) + ")";
    Close();
    return false;
  }
  _port = ntohs(address.sin_port);
  return true;
}

// Never waits: false when nobody is connecting. The socket passed in loses its old connection only
// once a new one has been accepted.
bool TcpListener::Accept(TcpSocket& connection) {
  if (_handle < 0) return false;
  const int fd = accept4(int(_handle), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return false;
  SendAtOnce(fd);
  connection.Close();
  connection._handle = fd;
  connection._state = TcpSocket::CONNECTED;
  return true;
}

void TcpListener::Close() {
  if (_handle >= 0) close(int(_handle));
  _handle = -1;
  _port = 0;
}

}  // namespace kelv::platform
