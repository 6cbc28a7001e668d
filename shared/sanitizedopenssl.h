#pragma once

// Under the sanitizers (VELLART_SANITIZED), OpenSSL's own blocks come from the C library's
// allocator instead of AddressSanitizer's. OpenSSL is not instrumented, so AddressSanitizer
// checks nothing inside it, yet it recorded a stack and quarantined every block OpenSSL took:
// a password hash, two blocks a round, ran four times slower, and every TLS handshake paid
// too. OpenSSL hands its blocks back through its own functions, so the two heaps never mix.
// Call it first in main(), before anything uses OpenSSL: later, OpenSSL refuses the change and
// keeps the allocator it has. In an ordinary build it does nothing.

#ifdef VELLART_SANITIZED
#include <openssl/crypto.h>

#include <cstddef>

extern "C" void *__libc_malloc(std::size_t size);
extern "C" void *__libc_realloc(void *block, std::size_t size);
extern "C" void __libc_free(void *block);

inline void KeepOpenSslOutOfTheSanitizerHeap()
{
    CRYPTO_set_mem_functions([](std::size_t size, const char *, int) { return __libc_malloc(size); },
                             [](void *block, std::size_t size, const char *, int) {
                                 return __libc_realloc(block, size);
                             },
                             [](void *block, const char *, int) { __libc_free(block); });
}
#else
inline void KeepOpenSslOutOfTheSanitizerHeap() { }
#endif
