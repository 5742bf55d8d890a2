// The sizes this debugger server promises gdb and holds it to. Every buffer the protocol fills
// from the wire is bounded by one of them, whatever lengths a packet claims.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvik::board::gdb {

// The longest packet payload we accept, announced as PacketSize in the reply to qSupported. A
// longer packet is refused without being kept. gdb sizes its M and X packets to fit it.
inline constexpr std::size_t kPacketSize = 0x4000;

// The most bytes one `m` reads. gdb asks for at most half a packet at a time; the bound is for
// the peer that does not, so that a claimed length never becomes an allocation.
inline constexpr std::uint32_t kLongestMemoryRead = 64 * 1024;

// Our target has one thread, the processor; gdb calls it thread 1.
inline constexpr std::int64_t kThreadId = 1;

}  // namespace tarvik::board::gdb
