// A heap allocation counter to preload into a program (LD_PRELOAD). At exit it
// tells how many allocations the program's own code asked for and how many
// everything else did (the GL driver, mostly). The asker is the innermost
// caller outside the C and C++ runtime, so a snprintf or fopen that allocates
// for the program counts as the program's, and an allocation in a driver
// thread counts as the driver's. bench/allocations runs a program twice with
// different frame counts: the difference is what the extra frames allocated.
//
// The report goes to the file named by ALLOC_COUNTER_REPORT, else to standard
// error: "program N", "other N", then the program's call sites as offsets
// into the executable of their call instructions (for addr2line), at most
// MAX_SITES of them.
//
// The real allocator is reached through glibc's __libc_* entry points rather
// than dlsym, which itself allocates.

#include <fcntl.h>
#include <link.h>
#include <unistd.h>
#include <unwind.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pBlock, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

struct AddressRange {
  uintptr_t begin;
  uintptr_t end;
};

constexpr int MAX_RANGES = 32;
constexpr int MAX_SITES = 16;

struct CallSite {
  std::atomic<uintptr_t> address;
  std::atomic<uint64_t> count;
};

// Filled once by the constructor, before the program's main runs; read-only
// afterwards, so the allocating threads read it without a lock.
struct CounterState {
  uintptr_t programBase;  // where the executable was loaded: addresses in it less this are addr2line's
  AddressRange program[MAX_RANGES];
  int numProgram;
  AddressRange runtime[MAX_RANGES];
  int numRuntime;
  std::atomic<uint64_t> programAllocations;
  std::atomic<uint64_t> otherAllocations;
  CallSite sites[MAX_SITES];
};

CounterState counter;

// Set while this thread is inside the counter, so the unwinder's own
// allocations, if any, are not walked again. Initial-exec TLS needs no
// allocation to reach.
__attribute__((tls_model("initial-exec"))) thread_local bool insideCounter = false;

bool Contains(const AddressRange* pRanges, int numRanges, uintptr_t address) {
  for (int i = 0; i < numRanges; ++i) {
    if (address >= pRanges[i].begin && address < pRanges[i].end) {
      return true;
    }
  }
  return false;
}

// The C and C++ runtime, the loader and this counter: code that allocates on
// someone else's behalf.
bool IsRuntime(const char* pName) {
  static const char* const runtimeNames[] = {"/libc.so", "/libstdc++.so", "/libgcc_s.so", "/libm.so", "/ld-linux",
                                             "alloc_counter"};
  for (const char* pRuntime : runtimeNames) {
    if (strstr(pName, pRuntime) != nullptr) {
      return true;
    }
  }
  return false;
}

void AddRange(AddressRange* pRanges, int* pNumRanges, AddressRange range) {
  if (*pNumRanges < MAX_RANGES) {
    pRanges[(*pNumRanges)++] = range;
  }
}

// The executable comes first in the list, with an empty name.
int RecordObject(dl_phdr_info* pInfo, size_t, void* pIsFirst) {
  bool* pFirst = static_cast<bool*>(pIsFirst);
  const bool isProgram = *pFirst;
  *pFirst = false;
  const bool isRuntime = !isProgram && IsRuntime(pInfo->dlpi_name);
  if (!isProgram && !isRuntime) {
    return 0;
  }
  if (isProgram) {
    counter.programBase = pInfo->dlpi_addr;
  }
  for (int i = 0; i < pInfo->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = pInfo->dlpi_phdr[i];
    if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0) {
      continue;
    }
    const AddressRange range = {pInfo->dlpi_addr + header.p_vaddr, pInfo->dlpi_addr + header.p_vaddr + header.p_memsz};
    if (isProgram) {
      AddRange(counter.program, &counter.numProgram, range);
    } else {
      AddRange(counter.runtime, &counter.numRuntime, range);
    }
  }
  return 0;
}

__attribute__((constructor)) void FindCodeRanges() {
  bool first = true;
  insideCounter = true;
  dl_iterate_phdr(RecordObject, &first);
  insideCounter = false;
}

// Walks outwards from the allocation to the first frame outside the runtime.
_Unwind_Reason_Code FindAsker(_Unwind_Context* pContext, void* pAsker) {
  const uintptr_t address = _Unwind_GetIP(pContext);
  if (address == 0 || Contains(counter.runtime, counter.numRuntime, address)) {
    return _URC_NO_REASON;
  }
  *static_cast<uintptr_t*>(pAsker) = address;
  return _URC_END_OF_STACK;
}

void RecordProgramSite(uintptr_t address) {
  for (CallSite& site : counter.sites) {
    uintptr_t expected = 0;
    if (site.address.load() == address ||
        site.address.compare_exchange_strong(expected, address) || expected == address) {
      site.count += 1;
      return;
    }
  }
}

void CountAllocation() {
  if (insideCounter) {
    return;
  }
  insideCounter = true;
  uintptr_t asker = 0;
  _Unwind_Backtrace(FindAsker, &asker);
  if (asker != 0 && Contains(counter.program, counter.numProgram, asker)) {
    counter.programAllocations += 1;
    RecordProgramSite(asker);
  } else {
    counter.otherAllocations += 1;
  }
  insideCounter = false;
}

void WriteReport(int fd) {
  char line[128];
  int length = snprintf(line, sizeof(line), "program %llu\nother %llu\n",
                        static_cast<unsigned long long>(counter.programAllocations.load()),
                        static_cast<unsigned long long>(counter.otherAllocations.load()));
  ssize_t ignored = write(fd, line, static_cast<size_t>(length));
  for (const CallSite& site : counter.sites) {
    if (site.address.load() == 0) {
      break;
    }
    length = snprintf(line, sizeof(line), "site +0x%llx %llu\n",
                      static_cast<unsigned long long>(site.address.load() - 1 - counter.programBase),
                      static_cast<unsigned long long>(site.count.load()));
    ignored = write(fd, line, static_cast<size_t>(length));
  }
  (void)ignored;
}

__attribute__((destructor)) void Report() {
  insideCounter = true;
  const char* pPath = getenv("ALLOC_COUNTER_REPORT");
  const int fd = pPath == nullptr ? STDERR_FILENO : open(pPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    WriteReport(fd);
  }
  if (fd >= 0 && fd != STDERR_FILENO) {
    close(fd);
  }
}

void* CountedAligned(size_t alignment, size_t size) {
  CountAllocation();
  return __libc_memalign(alignment, size);
}

}  // namespace

// ---------------------------------------------------------------------------
// The C allocator

extern "C" {

void* malloc(size_t size) noexcept {
  CountAllocation();
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept {
  CountAllocation();
  return __libc_calloc(count, size);
}

void* realloc(void* pBlock, size_t size) noexcept {
  CountAllocation();
  return __libc_realloc(pBlock, size);
}

void* reallocarray(void* pBlock, size_t count, size_t size) noexcept {
  if (size != 0 && count > SIZE_MAX / size) {
    errno = ENOMEM;
    return nullptr;
  }
  CountAllocation();
  return __libc_realloc(pBlock, count * size);
}

void* memalign(size_t alignment, size_t size) noexcept {
  return CountedAligned(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
  return CountedAligned(alignment, size);
}

void* valloc(size_t size) noexcept {
  return CountedAligned(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size);
}

int posix_memalign(void** ppBlock, size_t alignment, size_t size) noexcept {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) {
    return EINVAL;
  }
  void* pBlock = CountedAligned(alignment, size);
  if (pBlock == nullptr) {
    return ENOMEM;
  }
  *ppBlock = pBlock;
  return 0;
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The C++ allocator: counted here, where the asker is the direct caller,
// rather than in the malloc that libstdc++'s own operator new would call.

void* operator new(size_t size) {
  CountAllocation();
  void* pBlock = __libc_malloc(size == 0 ? 1 : size);
  if (pBlock == nullptr) {
    throw std::bad_alloc();
  }
  return pBlock;
}

void* operator new[](size_t size) {
  return operator new(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept {
  CountAllocation();
  return __libc_malloc(size == 0 ? 1 : size);
}

void* operator new[](size_t size, const std::nothrow_t& nothrow) noexcept {
  return operator new(size, nothrow);
}

void* operator new(size_t size, std::align_val_t alignment) {
  void* pBlock = CountedAligned(static_cast<size_t>(alignment), size == 0 ? 1 : size);
  if (pBlock == nullptr) {
    throw std::bad_alloc();
  }
  return pBlock;
}

void* operator new[](size_t size, std::align_val_t alignment) {
  return operator new(size, alignment);
}

void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return CountedAligned(static_cast<size_t>(alignment), size == 0 ? 1 : size);
}

void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t& nothrow) noexcept {
  return operator new(size, alignment, nothrow);
}

// Blocks from the counted operator new come from malloc, so free releases them.
void operator delete(void* pBlock) noexcept {
  free(pBlock);
}

void operator delete[](void* pBlock) noexcept {
  free(pBlock);
}

void operator delete(void* pBlock, size_t) noexcept {
  free(pBlock);
}

void operator delete[](void* pBlock, size_t) noexcept {
  free(pBlock);
}

void operator delete(void* pBlock, std::align_val_t) noexcept {
  free(pBlock);
}

void operator delete[](void* pBlock, std::align_val_t) noexcept {
  free(pBlock);
}

void operator delete(void* pBlock, size_t, std::align_val_t) noexcept {
  free(pBlock);
}

void operator delete[](void* pBlock, size_t, std::align_val_t) noexcept {
  free(pBlock);
}
