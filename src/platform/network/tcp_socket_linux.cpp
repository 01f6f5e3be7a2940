/*
 * Does the socket work with Linux calls: the socket_calls functions that the shared connection
 * code runs on, and the sending, receiving, listening and accepting of the two classes.
 * Descriptors are made non-blocking from the start, so connect, send, recv and accept return at
 * once and errno tells "not yet" from a real failure. A descriptor travels as an intptr_t, with -1
 * for none. Failures come back as text in error, taken from errno or from the lookup's own status.
 */
#include "platform/network/tcp_socket.hpp"

#include "platform/network/socket_calls.hpp"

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

// An IPv6 address is put in brackets so that its own colons stay apart from the port's: ::1 with
// port 1338 gives "[::1]:1338". The "?" remains if the address cannot be written out.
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

namespace socket_calls {

bool Start(std::string&) { return true; }

bool LookUp(const std::string& name, uint16_t port, std::vector<TcpAddress>& found, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, getaddrinfo would list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int status = getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &list);
  if (status != 0) {
    error = gai_strerror(status);
    return false;
  }
  for (const addrinfo* a = list; a; a = a->ai_next) {
    // The length check keeps the copy below inside the 128 bytes of TcpAddress.
    if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof(TcpAddress::bytes)) continue;
    TcpAddress& address = found.emplace_back();
    std::memcpy(address.bytes.data(), a->ai_addr, a->ai_addrlen);
    address.length = uint32_t(a->ai_addrlen);
    address.text = AddressText(a->ai_addr);
  }
  freeaddrinfo(list);
  return true;
}

intptr_t Open(const TcpAddress& address, std::string& error) {
  const auto* target = reinterpret_cast<const sockaddr*>(address.bytes.data());
  // Non-blocking from creation, so that connect returns at once; close-on-exec keeps the
  // descriptor out of programs started later.
  const int fd = socket(target->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = "cannot make a socket (" + SystemError(errno) + ")";
    return -1;
  }
  SendAtOnce(fd);
  return fd;
}

Begun BeginConnect(intptr_t socket, const TcpAddress& address, std::string& error) {
  if (connect(int(socket), reinterpret_cast<const sockaddr*>(address.bytes.data()), socklen_t(address.length)) == 0) {
    return Begun::CONNECTED;
  }
  // The usual answer of a non-blocking connect: the attempt goes on in the background, and
  // ConnectOutcome asks how it ended.
  if (errno == EINPROGRESS) return Begun::CONNECTING;
  error = SystemError(errno);
  return Begun::FAILED;
}

Outcome ConnectOutcome(intptr_t socket, std::string& error) {
  // A connecting socket turns writable when the attempt ends, whether well or badly. The timeout
  // of 0 makes poll only look; SO_ERROR below then tells the two endings apart, 0 meaning
  // connected.
  pollfd entry{int(socket), POLLOUT, 0};
  if (poll(&entry, 1, 0) == 0) return Outcome::PENDING;
  int code = 0;
  socklen_t length = sizeof code;
  if (getsockopt(int(socket), SOL_SOCKET, SO_ERROR, &code, &length) != 0) code = errno;
  if (code == 0) return Outcome::CONNECTED;
  error = SystemError(code);
  return Outcome::FAILED;
}

void Close(intptr_t socket) { close(int(socket)); }

}  // namespace socket_calls

// A failure here or in Receive leaves _state at CONNECTED, so the caller has to call Close()
// before the socket counts as closed.
int64_t TcpSocket::Send(const void* data, size_t size, std::string& error) {
  if (_state != CONNECTED) {
    error = "not connected";
    return -1;
  }
  // MSG_NOSIGNAL: a closed connection is an error to report, not a SIGPIPE that ends the program.
  const ssize_t sent = send(int(_handle), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent >= 0) return sent;
  // A full buffer or an interrupted call is no failure: 0 tells the caller to offer the same bytes
  // again later.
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
  // recv gives 0 when the other end has finished sending. It becomes -1 here, because 0 from
  // Receive means that nothing has arrived yet.
  if (got == 0) {
    error = "closed by the other end";
    return -1;
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  error = SystemError(errno);
  return -1;
}

bool TcpListener::Listen(uint16_t port, std::string& error) {
  Close();
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = "cannot make a socket (" + SystemError(errno) + ")";
    return false;
  }
  // Stored before bind, so that Close() releases the descriptor if a later step fails.
  _handle = fd;
  const int on = 1;
  // Lets a fixed port be bound again while connections of an earlier listener still linger in
  // TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  socklen_t length = sizeof address;
  // The order matters: bind settles the port, and getsockname then overwrites address with it,
  // which is how a requested port 0 becomes the real number in _port.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // The message is built before Close(), whose system call may change errno.
    error = "cannot listen on 127.0.0.1:" + std::to_string(port) + " (" + SystemError(errno) + ")";
    Close();
    return false;
  }
  _port = ntohs(address.sin_port);
  return true;
}

bool TcpListener::Accept(TcpSocket& connection) {
  if (_handle < 0) return false;
  // On Linux an accepted socket does not inherit the listener's non-blocking flag, so it is asked
  // for again.
  const int fd = accept4(int(_handle), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return false;
  SendAtOnce(fd);
  // The caller's old connection is closed only once a new one is in hand; when none waits, it is
  // left as it was.
  connection.Close();
  connection._handle = fd;
  connection._state = TcpSocket::CONNECTED;
  return true;
}

}  // namespace kelv::platform
