#pragma once
// The few socket calls that differ between the systems, under one name each, so that the TCP code
// both share (tcp_socket.cpp: the address lookup and the connection) is written once. Winsock must
// be started and names its errors its own way; a socket is made non-blocking, and a connection in
// progress told apart, by other calls. tcp_socket_linux.cpp and tcp_socket_win32.cpp implement
// these beside the rest of their TCP.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/network/tcp_socket.hpp"

namespace kelv::platform::socket_calls {

// Ready for the calls below (Winsock started, once for the process). False with the reason in error.
bool Start(std::string& error);

// Every IPv4 and IPv6 stream address of a name (or numeric address), in the order the system
// gives them. False with the name server's reason in error.
bool LookUp(const std::string& name, uint16_t port, std::vector<TcpAddress>& found, std::string& error);

// A non-blocking stream socket of the address's family that sends small messages at once (no
// Nagle). -1 with the reason in error.
intptr_t Open(const TcpAddress& address, std::string& error);

enum class Begun { CONNECTED, CONNECTING, FAILED };
// Starts connecting the socket to the address without waiting; FAILED with the reason in error.
Begun BeginConnect(intptr_t socket, const TcpAddress& address, std::string& error);

enum class Outcome { PENDING, CONNECTED, FAILED };
// While connecting: whether the other end has answered; FAILED (refused, unreachable) with the
// reason in error.
Outcome ConnectOutcome(intptr_t socket, std::string& error);

void Close(intptr_t socket);

}  // namespace kelv::platform::socket_calls
