// SM4 throughput of the payment framework's cipher against OpenSSL's SM4 in
// the same run, ECB and CBC, on 64 B, 1 KiB and 1 MiB. Both sides transform
// whole blocks without padding; OpenSSL's figure includes its per-call set-up
// through EVP (a context reused across calls), the framework's its key
// schedule per call, as each is used.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <vector>

#include "qvpaySdk/sm4.h"

namespace {

const unsigned char kKey[16] = {'K', 'v', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd'};
const unsigned char kIV[16] = {'i', 'v', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd'};

void framework(benchmark::State& state, bool cbc) {
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<unsigned char> in(n, 0x5a), out(n);
    for (auto _ : state) {
        sm4_context ctx;
        sm4_setkey_enc(&ctx, kKey);
        if (cbc) {
            unsigned char iv[16];
            __builtin_memcpy(iv, kIV, 16);
            sm4_crypt_cbc(&ctx, SM4_ENCRYPT, n, iv, in.data(), out.data());
        } else {
            sm4_crypt_ecb(&ctx, SM4_ENCRYPT, n, in.data(), out.data());
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

void openssl(benchmark::State& state, bool cbc) {
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<unsigned char> in(n, 0x5a), out(n + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const EVP_CIPHER* cipher = cbc ? EVP_sm4_cbc() : EVP_sm4_ecb();
    for (auto _ : state) {
        int written = 0;
        EVP_EncryptInit_ex(ctx, cipher, nullptr, kKey, cbc ? kIV : nullptr);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_EncryptUpdate(ctx, out.data(), &written, in.data(), static_cast<int>(n));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

void BM_SM4_ECB_Framework(benchmark::State& s) { framework(s, false); }
void BM_SM4_ECB_OpenSSL(benchmark::State& s) { openssl(s, false); }
void BM_SM4_CBC_Framework(benchmark::State& s) { framework(s, true); }
void BM_SM4_CBC_OpenSSL(benchmark::State& s) { openssl(s, true); }

}  // namespace

BENCHMARK(BM_SM4_ECB_Framework)->Arg(64)->Arg(1024)->Arg(1 << 20);
BENCHMARK(BM_SM4_ECB_OpenSSL)->Arg(64)->Arg(1024)->Arg(1 << 20);
BENCHMARK(BM_SM4_CBC_Framework)->Arg(64)->Arg(1024)->Arg(1 << 20);
BENCHMARK(BM_SM4_CBC_OpenSSL)->Arg(64)->Arg(1024)->Arg(1 << 20);
