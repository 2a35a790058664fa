// SHA-256 against the published test vectors, the wiping of secrets and
// the system's random source.
#include <gtest/gtest.h>

#include <string>

#include "foundation/os/os.h"
#include "foundation/util/digest.h"

namespace {

// Writes the high four bits first, so byte 0x0a becomes "0a" and n bytes give 2n characters.
std::string hex(const unsigned char *d, size_t n) {
  static const char k[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += k[d[i] >> 4];
    out += k[d[i] & 15];
  }
  return out;
}

TEST(Digest, Sha256TestVectors) {
  struct Case {
    std::string message, digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const Case &c : cases) {
    unsigned char d[32];
    rt_sha256(c.message.data(), c.message.size(), d);
    EXPECT_EQ(hex(d, 32), c.digest) << c.message;
  }
  // A million "a" fed in uneven pieces.
  rt_sha256_ctx ctx;
  rt_sha256_init(&ctx);
  // 997 is not a multiple of SHA-256's 64-byte block, so pieces end inside blocks and the context
  // must carry the remainder over. 1003 full pieces make 999991 bytes, leaving a last one of 9.
  std::string piece(997, 'a');
  size_t left = 1000000;
  while (left) {
    size_t n = left < piece.size() ? left : piece.size();
    rt_sha256_update(&ctx, piece.data(), n);
    left -= n;
  }
  unsigned char d[32];
  rt_sha256_final(&ctx, d);
  EXPECT_EQ(hex(d, 32), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Digest, WipeAndRandomBytes) {
  char secret[] = "hunter2";
  rt_secure_zero(secret, sizeof secret);
  // Both strings are built with an explicit length, so all 8 bytes are compared, terminator
  // included; a C-string comparison would stop at the first zero.
  EXPECT_EQ(std::string(secret, sizeof secret), std::string(sizeof secret, '\0'));
  unsigned char a[16] = {}, b[16] = {};
  ASSERT_EQ(rt_random_bytes(a, sizeof a), 0);
  ASSERT_EQ(rt_random_bytes(b, sizeof b), 0);
  // Two honest 16-byte draws match with a chance of 1 in 2^128, and buffers left at zero would
  // match.
  EXPECT_NE(hex(a, 16), hex(b, 16));
}

}  // namespace
