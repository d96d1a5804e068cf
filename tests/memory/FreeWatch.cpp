#include "memory/FreeWatch.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

// The sanitizers' allocator takes the place of malloc and offers hooks of its
// own; without it the program's own free and realloc stand before the C
// library's, for every library of the process.
#if defined(__SANITIZE_ADDRESS__)
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
std::size_t __sanitizer_get_current_allocated_bytes();
}
#else
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
void __libc_free(void* p);
}
#endif

namespace {

constexpr int kMaxTexts = 4;
constexpr int kMaxHits = 64;

struct TWatched {
    const char* Data;
    std::size_t Size;
};

// Nothing here allocates: it runs inside free.
std::atomic<int> g_textCount{0};
TWatched g_texts[kMaxTexts];
std::atomic<int> g_hits{0};
std::size_t g_hitSizes[kMaxHits];

void Inspect(const void* p, std::size_t size) noexcept {
    const int n = g_textCount.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        if (memmem(p, size, g_texts[i].Data, g_texts[i].Size) != nullptr) {
            const int k = g_hits.fetch_add(1);
            if (k < kMaxHits) g_hitSizes[k] = size;
            return;
        }
    }
}

// Every block is searched, then cleared: a block given out again must not
// bring along what was freed before the watch began.
void Freeing(void* p, std::size_t size) noexcept {
    if (p == nullptr) return;
    Inspect(p, size);
    explicit_bzero(p, size);
}

#if defined(__SANITIZE_ADDRESS__)
void FreeHook(const volatile void* p) {
    if (p != nullptr) Freeing(const_cast<void*>(p), __sanitizer_get_allocated_size(p));
}

// The sanitizer takes hooks only in pairs.
void MallocHook(const volatile void*, std::size_t) {}

[[maybe_unused]] const bool g_hooked = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook) != 0;
#endif

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
namespace {

// The bytes of every block given out and not yet freed, counted exactly: the
// C library's own figures count the blocks it keeps at hand for reuse.
std::atomic<long long> g_heapInUse{0};

void* Counted(void* p) noexcept {
    if (p != nullptr) g_heapInUse.fetch_add(static_cast<long long>(malloc_usable_size(p)));
    return p;
}

}  // namespace

extern "C" void* malloc(std::size_t size) { return Counted(__libc_malloc(size)); }
extern "C" void* calloc(std::size_t count, std::size_t size) { return Counted(__libc_calloc(count, size)); }
extern "C" void* memalign(std::size_t alignment, std::size_t size) {
    return Counted(__libc_memalign(alignment, size));
}
extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return Counted(__libc_memalign(alignment, size));
}
extern "C" int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = Counted(__libc_memalign(alignment, size));
    if (p == nullptr) return ENOMEM;
    *result = p;
    return 0;
}
extern "C" void* valloc(std::size_t size) { return Counted(__libc_valloc(size)); }
extern "C" void* pvalloc(std::size_t size) { return Counted(__libc_pvalloc(size)); }

extern "C" void free(void* p) {
    if (p == nullptr) return;
    const std::size_t size = malloc_usable_size(p);
    Freeing(p, size);
    g_heapInUse.fetch_sub(static_cast<long long>(size));
    __libc_free(p);
}

// The C library's realloc frees a moved block inside itself, unseen: moving
// is done here, through free.
extern "C" void* realloc(void* p, std::size_t size) {
    if (p == nullptr) return malloc(size);
    if (size == 0) {
        free(p);
        return nullptr;
    }
    const std::size_t old = malloc_usable_size(p);
    if (size <= old) return p;
    void* q = malloc(size);
    if (q == nullptr) return nullptr;
    std::memcpy(q, p, old);
    free(p);
    return q;
}

extern "C" void* reallocarray(void* p, std::size_t count, std::size_t size) {
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(p, bytes);
}
#endif

namespace memtest {

TFreeWatch::TFreeWatch(std::vector<std::string> texts) : FTexts(std::move(texts)) {
    int n = 0;
    for (const std::string& t : FTexts)
        if (!t.empty() && n < kMaxTexts) g_texts[n++] = {t.data(), t.size()};
    g_hits.store(0);
    g_textCount.store(n, std::memory_order_release);
}

TFreeWatch::~TFreeWatch() { g_textCount.store(0, std::memory_order_release); }

int TFreeWatch::Hits() const noexcept { return g_hits.load(); }

std::string TFreeWatch::HitSizes() const {
    std::string sizes;
    const int n = std::min(Hits(), kMaxHits);
    for (int i = 0; i < n; ++i) sizes += (i > 0 ? ", " : "") + std::to_string(g_hitSizes[i]) + " bytes";
    return sizes;
}

std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return static_cast<std::size_t>(g_heapInUse.load());
#endif
}

}  // namespace memtest
