// How much memory a large array may still take, asked before it is allocated: a run that
// would need more than the computer has is refused with a sentence that names the size,
// instead of failing part-way (or being ended by the system) once the pages are touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel {

// Returns the bytes this process can still take: the memory the system reports available,
// bounded by what the process's address-space and data-size limits leave; nothing when
// none of these can be read.
std::optional<std::uint64_t> available_memory();

// Returns a byte count as a short text with one decimal: "512 bytes", "8.0 KB", "1.5 MB",
// "8.3 GB" (units of 1024).
std::string memory_size_text(std::uint64_t bytes);

}  // namespace ostrel
