/*
 * Does the socket work with Winsock: the socket_calls functions that the shared connection code
 * runs on, and the sending, receiving, listening and accepting of the two classes. Winsock has to
 * be started before the other calls, so both Start and Listen go through StartWinsock. Sockets are
 * switched to non-blocking after creation, and WouldBlock then separates "not yet" from a real
 * failure. A SOCKET travels as an intptr_t, and errors come from WSAGetLastError rather than
 * errno.
 */
#include "platform/network/tcp_socket.hpp"

#include "platform/network/socket_calls.hpp"

#include <cstring>
#include <mutex>

// Winsock after the layer's header, as platform/system/win32.hpp asks of <windows.h>.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

namespace kelv::platform {

namespace {

// Winsock must be started once before any call; it stays up for the life of the process.
bool StartWinsock(std::string& error) {
  // Kept for the whole process: call_once runs WSAStartup a single time, and later calls report
  // that first result again, so a failed start is not retried.
  static int status = -1;
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    status = WSAStartup(MAKEWORD(2, 2), &data);
  });
  if (status != 0) error = "cannot start Winsock (error " + std::to_string(status) + ")";
  return status == 0;
}

// The common connection errors get the wording Linux uses, so messages read alike on both systems.
// Others show their number: a lookup of an unknown host, status 11001, gives "Winsock error
// 11001".
std::string SystemError(int code) {
  switch (code) {
    case WSAECONNREFUSED: return "Connection refused";
    case WSAECONNRESET: return "Connection reset by peer";
    case WSAECONNABORTED: return "Connection aborted";
    case WSAETIMEDOUT: return "Connection timed out";
    case WSAENETUNREACH: return "Network is unreachable";
    case WSAEHOSTUNREACH: return "No route to host";
    default: return "Winsock error " + std::to_string(code);
  }
}

// INVALID_SOCKET has all bits set, so as an intptr_t it is -1, the same "no handle" mark the
// shared code tests for.
SOCKET AsSocket(intptr_t handle) { return SOCKET(handle); }

void SendAtOnce(SOCKET s) {
  const BOOL on = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

bool MakeNonBlocking(SOCKET s) {
  u_long on = 1;
  return ioctlsocket(s, FIONBIO, &on) == 0;
}

// Shared by connect, send and recv. A non-blocking connect under way reports WSAEWOULDBLOCK here,
// where Linux reports EINPROGRESS.
bool WouldBlock(int code) { return code == WSAEWOULDBLOCK || code == WSAEINPROGRESS || code == WSAEINTR; }

std::string AddressText(const sockaddr* address, int length) {
  char host[NI_MAXHOST] = "?";
  char port[NI_MAXSERV] = "?";
  // The numeric flags write the address and port as digits, without asking a name server for the
  // host's name. If the call fails, the "?" marks may remain.
  getnameinfo(address, length, host, sizeof host, port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV);
  return address->sa_family == AF_INET6 ? "[" + std::string(host) + "]:" + port : std::string(host) + ":" + port;
}

}  // namespace

namespace socket_calls {

bool Start(std::string& error) { return StartWinsock(error); }

bool LookUp(const std::string& name, uint16_t port, std::vector<TcpAddress>& found, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int status = getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &list);
  if (status != 0) {
    error = SystemError(status);
    return false;
  }
  for (const addrinfo* a = list; a; a = a->ai_next) {
    // Other families are skipped, and the length check keeps the copy below inside the 128 bytes
    // of TcpAddress.
    if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof(TcpAddress::bytes)) continue;
    TcpAddress& address = found.emplace_back();
    std::memcpy(address.bytes.data(), a->ai_addr, a->ai_addrlen);
    address.length = uint32_t(a->ai_addrlen);
    address.text = AddressText(a->ai_addr, int(a->ai_addrlen));
  }
  freeaddrinfo(list);
  return true;
}

intptr_t Open(const TcpAddress& address, std::string& error) {
  const auto* target = reinterpret_cast<const sockaddr*>(address.bytes.data());
  const SOCKET s = socket(target->sa_family, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    error = "cannot make a socket (" + SystemError(WSAGetLastError()) + ")";
    return -1;
  }
  // Has to succeed before the socket is handed out: on a blocking socket, connect would hold up
  // the frame until the other end answers.
  if (!MakeNonBlocking(s)) {
    // The message is built before closesocket, which may replace the last error.
    error = "cannot make the socket non-blocking (" + SystemError(WSAGetLastError()) + ")";
    closesocket(s);
    return -1;
  }
  SendAtOnce(s);
  return intptr_t(s);
}

Begun BeginConnect(intptr_t socket, const TcpAddress& address, std::string& error) {
  if (connect(AsSocket(socket), reinterpret_cast<const sockaddr*>(address.bytes.data()), int(address.length)) == 0) {
    return Begun::CONNECTED;
  }
  // Read straight after connect, since a later Winsock call may overwrite it.
  const int code = WSAGetLastError();
  if (WouldBlock(code)) return Begun::CONNECTING;
  error = SystemError(code);
  return Begun::FAILED;
}

// Winsock's select reports a successful connect in the write set and a failed one in the except
// set, so both are watched. In neither set means still pending.
Outcome ConnectOutcome(intptr_t socket, std::string& error) {
  const SOCKET s = AsSocket(socket);
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(s, &writable);
  FD_SET(s, &failed);
  // A zero timeout makes select look and return; a null pointer in its place would wait without
  // limit.
  timeval now{0, 0};
  // Winsock ignores the first argument, which elsewhere is the highest descriptor plus one.
  if (select(0, nullptr, &writable, &failed, &now) <= 0) return Outcome::PENDING;
  if (!FD_ISSET(s, &failed)) return Outcome::CONNECTED;
  int code = 0;
  int length = sizeof code;
  getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &length);
  // The except set already says the attempt failed, so a code of 0 is reported as "Connection
  // refused" rather than as an error with no cause.
  error = SystemError(code != 0 ? code : WSAECONNREFUSED);
  return Outcome::FAILED;
}

void Close(intptr_t socket) { closesocket(AsSocket(socket)); }

}  // namespace socket_calls

// A failure here or in Receive leaves _state at CONNECTED; the caller ends the connection with
// Close().
int64_t TcpSocket::Send(const void* data, size_t size, std::string& error) {
  if (_state != CONNECTED) {
    error = "not connected";
    return -1;
  }
  // No flags are needed: the socket itself is non-blocking, and Windows has no SIGPIPE to hold
  // back.
  const int sent = send(AsSocket(_handle), static_cast<const char*>(data), int(size), 0);
  if (sent >= 0) return sent;
  const int code = WSAGetLastError();
  if (WouldBlock(code)) return 0;
  error = SystemError(code);
  return -1;
}

int64_t TcpSocket::Receive(void* data, size_t size, std::string& error) {
  if (_state != CONNECTED) {
    error = "not connected";
    return -1;
  }
  const int got = recv(AsSocket(_handle), static_cast<char*>(data), int(size), 0);
  if (got > 0) return got;
  // The other end has finished sending. This becomes -1, because 0 from Receive means nothing has
  // arrived yet.
  if (got == 0) {
    error = "closed by the other end";
    return -1;
  }
  const int code = WSAGetLastError();
  if (WouldBlock(code)) return 0;
  error = SystemError(code);
  return -1;
}

bool TcpListener::Listen(uint16_t port, std::string& error) {
  Close();
  // A listener may be the first thing in the process to use sockets, so it cannot count on Connect
  // or a lookup having started Winsock.
  if (!StartWinsock(error)) return false;
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    error = "cannot make a socket (" + SystemError(WSAGetLastError()) + ")";
    return false;
  }
  // Stored before the steps below, so that Close() releases the socket if one of them fails.
  _handle = intptr_t(s);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  int length = sizeof address;
  // The chain stops at the first failure. After bind has settled the port, getsockname writes it
  // back into address, so a requested port 0 ends as the real number in _port.
  if (!MakeNonBlocking(s) || bind(s, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(s, 4) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port) + " (" + SystemError(WSAGetLastError()) + ")";
    Close();
    return false;
  }
  _port = ntohs(address.sin_port);
  return true;
}

bool TcpListener::Accept(TcpSocket& connection) {
  if (_handle == -1) return false;
  const SOCKET s = accept(AsSocket(_handle), nullptr, nullptr);
  // Covers the ordinary case that nobody is waiting, as the listener is non-blocking; the caller's
  // connection is left as it was.
  if (s == INVALID_SOCKET) return false;
  MakeNonBlocking(s);
  SendAtOnce(s);
  // Closes whatever the caller's object still held, so that its old handle is not lost when the
  // new one is stored.
  connection.Close();
  connection._handle = intptr_t(s);
  connection._state = TcpSocket::CONNECTED;
  return true;
}

}  // namespace kelv::platform
