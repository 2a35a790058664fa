// SHA-256 digests and wiping secrets from memory.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// An incremental SHA-256 computation.
struct rt_sha256_ctx {
  uint32_t state[8];
  uint64_t bytes;        // message length so far
  unsigned char block[64];
  size_t used;           // bytes waiting in `block`
};

void rt_sha256_init(rt_sha256_ctx *ctx);
void rt_sha256_update(rt_sha256_ctx *ctx, const void *data, size_t length);
// Writes the 32-byte digest and wipes the context.
void rt_sha256_final(rt_sha256_ctx *ctx, unsigned char out[32]);
void rt_sha256(const void *data, size_t length, unsigned char out[32]);

// Overwrites `length` bytes with zeros in a way the compiler keeps, for
// memory that held a secret and is about to be freed or reused.
void rt_secure_zero(void *data, size_t length);
}
