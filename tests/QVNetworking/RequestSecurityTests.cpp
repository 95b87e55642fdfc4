// The request-security helpers: the AES text cipher, the key image and the
// RSA service, with real OpenSSL and real files.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "KeyImageTestSupport.h"
#include "Foundation/NSBundle.h"
#include "JQFoundation/NSData+JQEncode.h"
#include "QVNetworking/QVAESCrypt.h"
#include "QVNetworking/QVRSA.h"
#include "QVNetworking/QVSafeBase.h"
#include "QVNetworking/QVSafeSettings.h"
#include "support/TestSupport.h"
#include "UIKit/UIImage.h"

namespace {

namespace fs = std::filesystem;
using keyimage::bitmapFile;
using keyimage::keyPicture;

// Exactly 32 bytes, the full key length of AES-256, so one more character makes it a key that the
// cipher refuses.
const std::string kKey32 = "Kx9mQ2vR7tLp4ZsW8nYc3bHd6fJg1aEu";
const std::string kIV = "Iv0123456789abcd";

// ------------------------------------------------------------ AES text cipher

// Expected values come from `openssl enc -aes-256-cbc -K <hex key> -iv <hex iv> -base64 -A`.
TEST(QVAESCryptTest, MatchesTheOpenSSLCommandLine) {
    // Each row is checked in both directions, through the two direct functions and through the one
    // that takes the operation as an argument.
    struct Case {
        std::string key, plain, cipher;
    };
    const Case cases[] = {
        {kKey32, R"({"shopId":"S1","count":2})", "zV0zpirsoIrCaVfvV95NIcZ0Ff1scudcv8/YmwBdaoY="},
        // A short key is the key followed by zero bytes up to 32.
        {"shortkey10", "hello 世界", "zGWn7nu7jeI1RAcQmvp7iw=="},
        // The empty text is one block of padding.
        {kKey32, "", "JgCddCTvdttlJ2AX5bFNnw=="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(QVAESEncryptString(c.plain, c.key, kIV), c.cipher);
        EXPECT_EQ(QVAESDecryptString(c.cipher, c.key, kIV), c.plain);
        EXPECT_EQ(QVAESCryptString(kQVAESOperationEncrypt, c.plain, c.key, kIV), c.cipher);
        EXPECT_EQ(QVAESCryptString(kQVAESOperationDecrypt, c.cipher, c.key, kIV), c.plain);
    }
}

TEST(QVAESCryptTest, RoundTripsAnyTextOnOneBase64Line) {
    // The lengths 15 and 16 lie on either side of a block edge: 15 bytes are padded to 16, while
    // 16 bytes get a whole extra block and become 32.
    const std::string texts[] = {"a", std::string(15, 'x'), std::string(16, 'y'), std::string(1000, 'z'),
                                 R"({"items":[{"id":1,"name":"茶"}],"note":"line\nbreak"})"};
    for (const std::string& text : texts) {
        auto cipher = QVAESEncryptString(text, kKey32, kIV);
        ASSERT_TRUE(cipher);
        EXPECT_EQ(cipher->find_first_of("\r\n"), std::string::npos);
        // Padding rounds up to the next multiple of 16, even from a full block, and Base64 then
        // turns each started group of 3 bytes into 4 characters. For 16 bytes of text: 32 bytes of
        // cipher, 32 / 3 = 10 full groups give 40, and the remainder of 2 adds 4, so 44. For 1000
        // bytes: 1008 divides evenly and gives 1344.
        EXPECT_EQ(cipher->size(), (text.size() / 16 + 1) * 16 / 3 * 4 + ((text.size() / 16 + 1) * 16 % 3 ? 4 : 0));
        EXPECT_EQ(QVAESDecryptString(cipher, kKey32, kIV), text);
    }
    // Line breaks and other characters outside the alphabet are skipped.
    std::string wrapped = "zV0zpirsoIrCaVfv\r\nV95NIcZ0Ff1scudc\n v8/YmwBdaoY=";
    EXPECT_EQ(QVAESDecryptString(wrapped, kKey32, kIV), R"({"shopId":"S1","count":2})");
    // The IV is the first 16 bytes of its text; a nil IV is 16 zero bytes.
    EXPECT_EQ(QVAESEncryptString("x", kKey32, kIV + "ignored"), QVAESEncryptString("x", kKey32, kIV));
    EXPECT_EQ(QVAESEncryptString("x", kKey32, std::nullopt), QVAESEncryptString("x", kKey32, std::string()));
    // Keeps the two equalities above honest: they would also hold if the IV were ignored
    // altogether.
    EXPECT_NE(QVAESEncryptString("x", kKey32, std::nullopt), QVAESEncryptString("x", kKey32, kIV));
}

TEST(QVAESCryptTest, AnswersNilForWhatItCannotDo) {
    // The cipher of the first row of the command line test. It is fixed on purpose of a stable
    // result: a wrong key can by chance leave valid padding, so a new text or a new wrong key has
    // to be tried before it is relied on here. The first wrong key below differs from the right
    // one in its last letter alone.
    const std::string cipher = "zV0zpirsoIrCaVfvV95NIcZ0Ff1scudcv8/YmwBdaoY=";
    EXPECT_FALSE(QVAESEncryptString(std::nullopt, kKey32, kIV));
    EXPECT_FALSE(QVAESEncryptString("text", std::nullopt, kIV));
    EXPECT_FALSE(QVAESDecryptString(std::nullopt, kKey32, kIV));
    // An operation value other than the two constants gives nil instead of falling through to one
    // of them.
    EXPECT_FALSE(QVAESCryptString(2, "text", kKey32, kIV));
    // A key that does not fit 32 bytes is refused, not cut.
    EXPECT_FALSE(QVAESEncryptString("text", kKey32 + "!", kIV));
    // Wrong keys fail the padding check.
    for (const std::string& wrong : {std::string("Kx9mQ2vR7tLp4ZsW8nYc3bHd6fJg1aEv"), std::string("other")})
        EXPECT_FALSE(QVAESDecryptString(cipher, wrong, kIV)) << wrong;
    // Not Base64, not whole blocks, nothing at all.
    EXPECT_FALSE(QVAESDecryptString("!!!", kKey32, kIV));
    // Valid Base64, but its 16 characters decode to 12 bytes, which is less than one block.
    EXPECT_FALSE(QVAESDecryptString("zV0zpirsoIrCaVfv", kKey32, kIV));
    // Even the empty text encrypts to one block, so a cipher of no bytes cannot come from the
    // encryption and is not read as empty text.
    EXPECT_FALSE(QVAESDecryptString("", kKey32, kIV));
    // Bytes that are not UTF-8 are not answered as text.
    auto binary = QVAESEncryptString(std::string("\xff\xfe\x80", 3), kKey32, kIV);
    // Encryption takes arbitrary bytes. The check for UTF-8 sits on the way back, so this must
    // succeed for the next line to test that check.
    ASSERT_TRUE(binary);
    EXPECT_FALSE(QVAESDecryptString(binary, kKey32, kIV));
}

// For tests that change the settings. They are one shared object for the whole process, so applied
// values would leak into later tests without the reset.
class SafeSettingsTest : public ::testing::Test {
protected:
    void TearDown() override { QVSafeSettings::sharedInstance().resetToDefaults(); }
};

TEST_F(SafeSettingsTest, RequestParamsUseTheRequestIVSetting) {
    QVSafeSettings& settings = QVSafeSettings::sharedInstance();
    // The lengths the other helpers count on: 16 bytes are one AES block for the IV, the 2
    // characters of the suffix complete the 30 read from a key image, and the filler is as long as
    // a complete key.
    EXPECT_EQ(settings.requestIV().size(), 16u);
    EXPECT_EQ(settings.keySuffix().size(), 2u);
    EXPECT_EQ(settings.fallbackFiller().size(), 32u);

    const std::string params = R"({"sessionId":7})";
    auto sent = QVEncryptRequestParams(kKey32, params);
    // Decrypts with the IV read from the settings, not with a literal, so the default value can
    // change without breaking this test.
    EXPECT_EQ(QVAESDecryptString(sent, kKey32, settings.requestIV().str()), params);

    // The launch configuration replaces values; wrong lengths are refused
    // and leave the value in force.
    EXPECT_TRUE(settings.apply({{"requestIV", "0000111122223333"}, {"keySuffix", "Zz"}}));
    // The new IV applies to the very next call, so it is not fixed at the first use.
    EXPECT_EQ(QVEncryptRequestParams(kKey32, params), QVAESEncryptString(params, kKey32, "0000111122223333"));
    EXPECT_EQ(settings.keySuffix().str(), "Zz");
    // One value of the wrong length and one of the wrong type; the call as a whole reports false.
    EXPECT_FALSE(settings.apply({{"requestIV", "short"}, {"fallbackFiller", 42}}));
    // The value kept is the one applied before, not the built-in default.
    EXPECT_EQ(settings.requestIV().str(), "0000111122223333");
    EXPECT_FALSE(QVEncryptRequestParams(std::nullopt, params));
}

// ------------------------------------------------------------ key image

class KeyImageTest : public ::testing::Test {
protected:
    // Starts from an empty main bundle and no source of web resources. The suffix and the filler
    // are read from the settings so that the expectations follow whatever values are in force.
    void SetUp() override {
        NSBundle::setMainBundlePath(bundle_.str());
        QVSafeBase::setResourcePathProvider(nullptr);
        suffix_ = QVSafeSettings::sharedInstance().keySuffix().str();
        filler_ = QVSafeSettings::sharedInstance().fallbackFiller().str();
    }
    // The provider must be cleared here: tests install lambdas that capture their own locals by
    // reference, and a later lookup would call into variables that are gone.
    void TearDown() override {
        QVSafeBase::setResourcePathProvider(nullptr);
        NSBundle::setMainBundlePath("");
    }

    // Returns the path so that a file can be written and used within one expression.
    std::string write(const fs::path& path, const std::vector<uint8_t>& bytes) {
        kvtest::writeFile(path, bytes);
        return path.string();
    }
    // Packaged images lie at the top of the bundle as name plus ".bmp", while getKey is asked for
    // the bare name.
    std::string writeBundleImage(const std::string& name, const std::vector<uint8_t>& bytes) {
        return write(bundle_.path() / (name + ".bmp"), bytes);
    }
    static std::string md5(const std::vector<uint8_t>& bytes) { return jq_dataToMd5(bytes); }

    kvtest::TempDir bundle_{"kv-keyimage-bundle"};
    kvtest::TempDir web_{"kv-keyimage-web"};
    // The suffix ends each key read from an image; the filler stands in for both the key and the
    // digest when no image can be used.
    std::string suffix_, filler_;
};

TEST_F(KeyImageTest, KeyComesFromTheBottomRowInRedGreenBlueOrder) {
    // 30 characters, carried by ten pixels of three colour bytes: the first pixel holds S, m and P
    // as red, green and blue. With the suffix of 2 the key reaches the 32 bytes of AES-256.
    const std::string chars = "SmPCqtqz0IXBx0rj04DJbSSMJ7RahE";
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    // The same characters must come out whatever the pixel depth, the order in which the file
    // stores its rows, or the size of the picture down to the minimum of ten by one.
    const Case cases[] = {
        {"24-bit bottom-up", bitmapFile(keyPicture(chars), 24, false)},
        {"32-bit top-down", bitmapFile(keyPicture(chars, 12, 5), 32, true)},
        {"exactly 10 x 1", bitmapFile(keyPicture(chars, 10, 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = QVSafeBase::imageWithKeyImageData(c.file);
        ASSERT_TRUE(image);
        EXPECT_EQ(QVSafeKeyFromImage(image), chars + suffix_);
    }

    // Bytes other than ASCII letters and digits read as "?".
    auto picture = keyPicture(chars);
    picture.back()[12] = keyimage::Pixel{'-', 0xC3, 'a'};
    auto key = QVSafeKeyFromImage(QVSafeBase::imageWithKeyImageData(bitmapFile(picture)));
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, "SmPCqtqz0IXBx0rj04??aSSMJ7RahE" + suffix_);

    // Too narrow, no image, not an image.
    EXPECT_FALSE(QVSafeKeyFromImage(QVSafeBase::imageWithKeyImageData(bitmapFile(keyPicture(chars, 9, 4)))));
    // A failed decode can be passed straight on, because no image simply gives no key.
    EXPECT_FALSE(QVSafeKeyFromImage(nullptr));
    EXPECT_FALSE(QVSafeBase::imageWithKeyImageData(NSData{'B', 'M', 0, 1, 2}));
    auto truncated = bitmapFile(keyPicture(chars));
    // The header still promises the full picture while the last 8 bytes of pixels are missing; the
    // image is refused as a whole instead of being read in part.
    truncated.resize(truncated.size() - 8);
    EXPECT_FALSE(QVSafeBase::imageWithKeyImageData(truncated));
}

// The lookup has three steps. The web resource is used if its file exists, decodes and gives a key
// without "?". Otherwise the packaged image is used, even if its key contains "?". If neither
// gives a key, the filler is answered.
TEST_F(KeyImageTest, GetKeyPrefersACleanWebResourceThenThePackagedImage) {
    const auto webClean = bitmapFile(keyPicture("WebWebWebWebWebWebWebWebWebWeb"));
    const auto webDirty = bitmapFile(keyPicture("Web?WebWebWebWebWebWebWebWebWe"));
    // Nine pixels wide, one short of the ten that a key needs, so it decodes as an image but gives
    // no key.
    const auto webNarrow = bitmapFile(keyPicture("WebWebWebWebWebWebWebWebWebWeb", 9));
    const auto packClean = bitmapFile(keyPicture("PackPackPackPackPackPackPackPa"));
    // The dash is read as "?", which would disqualify a web resource but not the packaged image.
    const auto packDirty = bitmapFile(keyPicture("Pack-PackPackPackPackPackPackP"));

    struct Case {
        const char* name;
        const std::vector<uint8_t>* web;  // nullptr: the store knows no such resource
        bool webFileMissing;
        const std::vector<uint8_t>* packaged;
        const std::vector<uint8_t>* expected;  // nullptr: the filler
    };
    const Case cases[] = {
        {"no web resource", nullptr, false, &packClean, &packClean},
        {"clean web resource wins", &webClean, false, &packClean, &webClean},
        {"web key with ? falls back", &webDirty, false, &packClean, &packClean},
        {"packaged key with ? is used", &webDirty, false, &packDirty, &packDirty},
        {"web file gone", &webClean, true, &packClean, &packClean},
        {"too narrow, nothing packaged", &webNarrow, false, nullptr, nullptr},
        {"nothing at all", nullptr, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share both directories, so the files of the previous row must go first or they
        // would answer for this one. remove_all accepts a path that does not exist.
        fs::remove_all(bundle_.path() / "qvinfo.bmp");
        const fs::path webPath = web_.path() / "downloaded" / "qvinfo.bmp";
        fs::remove_all(webPath);
        if (c.packaged) writeBundleImage("qvinfo", *c.packaged);
        // With a missing file the provider still answers a path, which differs from the store not
        // knowing the resource: the lookup has to notice by itself that nothing is there.
        if (c.web && !c.webFileMissing) write(webPath, *c.web);
        std::vector<std::string> asked;
        // Captures the locals of this row by reference; the next row installs its own provider
        // before it calls getKey.
        QVSafeBase::setResourcePathProvider([&](const std::string& key) -> std::optional<std::string> {
            asked.push_back(key);
            if (!c.web) return std::nullopt;
            return webPath.string();
        });

        QVSafeObj obj = QVSafeBase::getKey("qvinfo");
        // The store is asked exactly once, by the bare name without the extension.
        EXPECT_EQ(asked, std::vector<std::string>{"qvinfo"});
        if (c.expected) {
            auto expectedKey = QVSafeKeyFromImage(QVSafeBase::imageWithKeyImageData(*c.expected));
            EXPECT_EQ(obj.safeKey, expectedKey);
            // The digest belongs to the file that supplied the key, not to a web file that was
            // tried and rejected.
            EXPECT_EQ(obj.fileMD5, md5(*c.expected));
        } else {
            EXPECT_EQ(obj.safeKey, filler_);
            EXPECT_EQ(obj.fileMD5, filler_);
        }
    }

    // A nil name asks nobody and answers the filler.
    writeBundleImage("qvinfo", packClean);
    // A good packaged image is in place at this point, so the filler below can be due to nothing
    // but the nil name.
    bool providerAsked = false;
    QVSafeBase::setResourcePathProvider([&](const std::string&) {
        providerAsked = true;
        return std::optional<std::string>();
    });
    QVSafeObj none = QVSafeBase::getKey(std::nullopt);
    EXPECT_FALSE(providerAsked);
    EXPECT_EQ(none.safeKey, filler_);
}

TEST_F(KeyImageTest, KeyEncryptsRequestParamsThatTheServerSideCanRead) {
    const std::string chars = "SmPCqtqz0IXBx0rj04DJbSSMJ7RahE";
    writeBundleImage("qvinfo", bitmapFile(keyPicture(chars)));
    QVSafeObj obj = QVSafeBase::getKey("qvinfo");
    ASSERT_TRUE(obj.safeKey);
    // The cipher refuses keys longer than 32 bytes and pads shorter ones with zeros, so a wrong
    // length would show up here and not as an unreadable body.
    ASSERT_EQ(obj.safeKey->size(), 32u);
    auto body = QVEncryptRequestParams(obj.safeKey, R"({"shopId":"S9"})");
    // The reader builds the key on its own from the characters and the suffix, without the image.
    EXPECT_EQ(QVAESDecryptString(body, chars + suffix_, QVSafeSettings::sharedInstance().requestIV().str()),
              R"({"shopId":"S9"})");
}

TEST_F(KeyImageTest, ShippedKeyImageGivesACleanKey) {
    const std::string shipped = std::string(KV_RESOURCES_DIR) + "/qvinfo.bmp";
    fs::copy_file(shipped, bundle_.path() / "qvinfo.bmp");
    QVSafeObj obj = QVSafeBase::getKey("qvinfo");
    ASSERT_TRUE(obj.safeKey);
    EXPECT_EQ(obj.safeKey->size(), 32u);
    // Needs its own check, because getKey hands out a packaged key even when it contains "?".
    EXPECT_EQ(obj.safeKey->find('?'), std::string::npos);
    // The filler also has 32 characters, so the length check alone would pass if the image could
    // not be read.
    EXPECT_NE(obj.safeKey, filler_);
    const std::string raw = kvtest::readFile(shipped);
    EXPECT_EQ(obj.fileMD5, md5(std::vector<uint8_t>(raw.begin(), raw.end())));
}

TEST_F(KeyImageTest, FileDigestReadsWholeFilesOnly) {
    // 785 bytes, not a multiple of 256; together with exactly 256 and 0 bytes this covers a short
    // last piece, an even end and no data.
    std::vector<uint8_t> big(256 * 3 + 17);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    const std::vector<uint8_t> exact(256, 0xAB);
    const std::vector<uint8_t> empty;
    using Bytes = const std::vector<uint8_t>*;
    for (Bytes bytes : std::initializer_list<Bytes>{&big, &exact, &empty}) {
        const std::string path = write(web_.path() / ("f" + std::to_string(bytes->size())), *bytes);
        EXPECT_EQ(QVSafeBase::fileMD5ForPath(path), md5(*bytes));
    }
    // The well-known MD5 of no input: an empty file has a digest, while a missing file has none.
    EXPECT_EQ(QVSafeBase::fileMD5ForPath(write(web_.path() / "e", empty)), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_FALSE(QVSafeBase::fileMD5ForPath((web_.path() / "missing").string()));
    // A directory exists but is not a file, so it gets no digest either.
    EXPECT_FALSE(QVSafeBase::fileMD5ForPath(web_.str()));
}

// ------------------------------------------------------------ RSA service

struct PKeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using PKey = std::unique_ptr<EVP_PKEY, PKeyDeleter>;

PKey generateKey(unsigned bits) {
    return PKey(EVP_RSA_gen(bits));
}

// The Base64 of the key's PKCS#8 DER form, as the settings hold it.
std::string privateKeyText(EVP_PKEY* key) {
    // With a null pointer OpenSSL allocates the buffer itself, so the bytes are copied and the
    // buffer is released with OPENSSL_free.
    unsigned char* der = nullptr;
    const int length = i2d_PrivateKey(key, &der);
    std::vector<uint8_t> bytes(der, der + length);
    OPENSSL_free(der);
    return *jq_toBase64EncodedString(bytes);
}

PKey keyFromText(const std::string& text) {
    auto der = NSData_jq_dataWithBase64EncodedString(text);
    // The parser moves this pointer past what it has read, hence a separate variable. The result
    // is null if the bytes are not a key.
    const unsigned char* p = der->data();
    return PKey(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der->size())));
}

// PKCS#1 v1.5 encryption with the public half, block by block.
NSData encrypt(EVP_PKEY* key, const std::string& plain) {
    const size_t block = static_cast<size_t>(EVP_PKEY_get_size(key));
    // This padding takes at least 11 bytes of each block: a 2048-bit key has blocks of 256 bytes
    // that carry 245, a 1024-bit key blocks of 128 that carry 117.
    const size_t chunk = block - 11;
    NSData out;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    EVP_PKEY_encrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    // The second condition gives the empty text one block of its own. 500 bytes under a 2048-bit
    // key are cut into 245, 245 and 10 and give 768 bytes of cipher. The cut ignores character
    // boundaries, so the receiver must join the blocks before it reads them as UTF-8.
    for (size_t at = 0; at < plain.size() || (at == 0 && plain.empty()); at += chunk) {
        const size_t n = std::min(chunk, plain.size() - at);
        NSData cipher(block);
        // Passed in as the room available and set by the call to the bytes produced.
        size_t written = block;
        EVP_PKEY_encrypt(ctx, cipher.data(), &written, reinterpret_cast<const unsigned char*>(plain.data() + at), n);
        out.insert(out.end(), cipher.begin(), cipher.begin() + static_cast<std::ptrdiff_t>(written));
        if (plain.empty()) break;
    }
    EVP_PKEY_CTX_free(ctx);
    return out;
}

// Generating RSA keys is slow, so one pair of keys serves the whole suite. The settings are reset
// after each test and therefore get the keys again before each one.
class RSATest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // release() hands the key over to the static pointer, which TearDownTestSuite frees.
        stringKey_ = generateKey(2048).release();
        // A different size from the string key, so the service must take the block length from the
        // key in use.
        dataKey_ = generateKey(1024).release();
    }
    static void TearDownTestSuite() {
        EVP_PKEY_free(stringKey_);
        EVP_PKEY_free(dataKey_);
    }
    void SetUp() override {
        ASSERT_TRUE(QVSafeSettings::sharedInstance().apply(
            {{"rsaStringPrivateKey", privateKeyText(stringKey_)}, {"rsaDataPrivateKey", privateKeyText(dataKey_)}}));
    }
    void TearDown() override {
        // Lets outstanding callbacks arrive before the keys are reset, so that they do not run
        // into the next test.
        RunLoop::main().runUntilIdle(10);
        QVSafeSettings::sharedInstance().resetToDefaults();
    }

    struct Answer {
        // Tells a nil answer apart from no answer yet, since the text is empty in both cases.
        bool called = false;
        bool onMainThread = false;
        std::optional<std::string> text;
    };
    // The callback shares ownership of the answer, so one that arrives after the wait has timed
    // out still writes to live memory.
    static QVRSA::Callback record(std::shared_ptr<Answer> answer) {
        return [answer](const std::optional<std::string>& text) {
            answer->called = true;
            answer->onMainThread = KVIsMainThread();
            answer->text = text;
        };
    }
    static Answer decryptString(std::optional<std::string> text) {
        auto answer = std::make_shared<Answer>();
        QVRSA::shared()->decryptString(std::move(text), record(answer));
        // Runs the main loop instead of blocking: the callback is delivered on this thread and
        // could not arrive while it sleeps.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return answer->called; }, 10));
        return *answer;
    }
    static Answer decryptData(std::optional<NSData> data) {
        auto answer = std::make_shared<Answer>();
        QVRSA::shared()->decryptData(std::move(data), record(answer));
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return answer->called; }, 10));
        return *answer;
    }

    // Static because SetUpTestSuite runs before a fixture object exists.
    static EVP_PKEY* stringKey_;
    static EVP_PKEY* dataKey_;
};
EVP_PKEY* RSATest::stringKey_ = nullptr;
EVP_PKEY* RSATest::dataKey_ = nullptr;

TEST_F(RSATest, DecryptsTextsOfSeveralBlocksWithEachKey) {
    // 473 bytes in UTF-8, which makes 2 blocks with the 2048-bit key and 5 with the 1024-bit key.
    const std::string config =
        R"({"aesKey":"Kx9mQ2vR7tLp4ZsW8nYc3bHd6fJg1aEu","note":")" + std::string(400, 'n') + R"(","城市":"杭州"})";
    Answer fromString = decryptString(*jq_toBase64EncodedString(encrypt(stringKey_, config)));
    EXPECT_TRUE(fromString.onMainThread);
    EXPECT_EQ(fromString.text, config);

    // Base64 wrapped in lines decodes all the same.
    auto wrapped = jq_base64EncodedStringWithWrapWidth(encrypt(stringKey_, "short"), 64);
    EXPECT_EQ(decryptString(*wrapped).text, "short");

    Answer fromData = decryptData(encrypt(dataKey_, config));
    EXPECT_TRUE(fromData.onMainThread);
    EXPECT_EQ(fromData.text, config);

    // Each operation has its own key.
    EXPECT_FALSE(decryptData(encrypt(stringKey_, "x")).text);
    // The cipher made with the 1024-bit key is 128 bytes long, half a block for the string key.
    EXPECT_FALSE(decryptString(*jq_toBase64EncodedString(encrypt(dataKey_, "x"))).text);
}

TEST_F(RSATest, FailuresAnswerNilOnTheMainThread) {
    NSData good = encrypt(stringKey_, "fine");
    NSData cut(good.begin(), good.end() - 1);
    NSData notText = encrypt(stringKey_, std::string("\xff\xfe", 2));
    PKey other = generateKey(2048);
    // In order: no text, empty text, nothing that decodes as Base64, a block one byte short, a
    // block that decrypts to bytes that are not UTF-8, and a block made for a different key.
    const std::optional<std::string> inputs[] = {std::nullopt,
                                                 std::string(""),
                                                 std::string("!!!!"),
                                                 *jq_toBase64EncodedString(cut),
                                                 *jq_toBase64EncodedString(notText),
                                                 *jq_toBase64EncodedString(encrypt(other.get(), "fine"))};
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.value_or("(nil)"));
        Answer answer = decryptString(input);
        EXPECT_TRUE(answer.onMainThread);
        EXPECT_FALSE(answer.text);
    }
    EXPECT_FALSE(decryptData(std::nullopt).text);
    EXPECT_FALSE(decryptData(NSData{}).text);

    // An unreadable key fails every call rather than answering garbage.
    ASSERT_TRUE(QVSafeSettings::sharedInstance().apply({{"rsaStringPrivateKey", "bm90IGEga2V5"}}));
    // The settings accept the text without trying it as a key, so the failure appears at the call.
    // The cipher is a valid one, which leaves the key as the cause.
    EXPECT_FALSE(decryptString(*jq_toBase64EncodedString(good)).text);
}

TEST_F(RSATest, WorkRunsInOrderOnTheServiceQueue) {
    auto rsa = QVRSA::shared();
    EXPECT_EQ(rsa, QVRSA::shared());
    EXPECT_EQ(dispatch_queue_get_label(rsa->queue()), "com.qv.rsa.queue");

    // Hold the service's queue: no answer may come while it is held.
    std::promise<void> release;
    // A shared future can be copied, so the queued block keeps its own copy.
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> holding;
    std::atomic<bool> gateDone{false};
    dispatch_async(rsa->queue(), [released, &holding, &gateDone] {
        holding.set_value();
        released.wait();
        gateDone = true;
    });
    // Waits until the gate is really running, so that the queue is known to be held before more
    // work is added.
    holding.get_future().wait();
    auto answer = std::make_shared<Answer>();
    bool gateDoneFirst = false;
    rsa->decryptString(*jq_toBase64EncodedString(encrypt(stringKey_, "queued")),
                       [answer, &gateDone, &gateDoneFirst](const std::optional<std::string>& text) {
                           // Notes at the moment of the answer whether the gate had already
                           // finished; reading it after the test has opened the gate would prove
                           // nothing.
                           gateDoneFirst = gateDone;
                           answer->called = true;
                           answer->text = text;
                       });
    // A nil callback is allowed; its result is dropped.
    rsa->decryptString(*jq_toBase64EncodedString(encrypt(stringKey_, "dropped")), nullptr);
    // A mark queued behind that work: were the queue's blocks run side by
    // side, it would run at once, while the gate still holds.
    std::atomic<bool> markRan{false};
    dispatch_async(rsa->queue(), [&markRan] { markRan = true; });
    // The workers take up queued work in order: once a block queued after
    // the mark has run and told the main thread, the mark would have started.
    bool passedBy = false;
    // The last hop goes through the main queue because that is what the wait below runs; it also
    // means that passedBy is touched on one thread only.
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [&passedBy] {
        dispatch_async(dispatch_get_main_queue(), [&passedBy] { passedBy = true; });
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return passedBy; }, 10));
    EXPECT_FALSE(markRan) << "nothing behind the gate runs while it holds";
    EXPECT_FALSE(answer->called);
    release.set_value();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answer->called; }, 10));
    EXPECT_TRUE(gateDoneFirst);
    EXPECT_EQ(answer->text, "queued");
    // The mark lies behind the decryption with the nil callback, which reports nothing to wait
    // for, so the loop is run until idle instead.
    EXPECT_TRUE(RunLoop::main().runUntilIdle(10));
    EXPECT_TRUE(markRan);
}

// Stands outside the RSA fixture, which would replace the built-in keys with generated ones.
TEST(QVRSADefaultsTest, BuiltInKeysAreUsableRSAKeys) {
    QVSafeSettings& settings = QVSafeSettings::sharedInstance();
    settings.resetToDefaults();
    for (const std::string& text : {settings.stringPrivateKey().str(), settings.dataPrivateKey().str()}) {
        EXPECT_LE(text.size(), 1624u);
        PKey key = keyFromText(text);
        ASSERT_TRUE(key);
        EXPECT_EQ(EVP_PKEY_get_bits(key.get()), 2048);
        // Calls the decryption directly, without queue or callback, and gets bytes back, not text.
        // The private key also contains the public half that encrypt uses.
        auto plain = QVRSADecryptWithPrivateKey(encrypt(key.get(), "round trip"), text);
        ASSERT_TRUE(plain);
        EXPECT_EQ(std::string(plain->begin(), plain->end()), "round trip");
    }
    EXPECT_NE(settings.stringPrivateKey().str(), settings.dataPrivateKey().str());
}

}  // namespace
