/*
 * Checks the two halves of the launch configuration: the encrypted container and the YAML reader.
 * encrypt and decrypt are each matched against the openssl program through files in a scratch
 * folder, because a round trip through our own two functions would also succeed if both were wrong
 * alike. parseYAML is then fed tagged scalars, several documents, aliases, deep nesting and broken
 * text, and must return a document or name the problem and its place.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "JQPlatform/JQLaunchConfiguration.h"
#include "JQPlatform/JQLifecycleSecurity.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// If popen fails, the result is empty and *status keeps the value the caller gave it; otherwise
// *status is the wait status, 0 for a command that exited with 0.
std::string runCommand(const std::string& cmd, int* status) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    *status = ::pclose(p);
    return out;
}

std::vector<uint8_t> readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The destructor also runs when an ASSERT returns early, so the folder goes with the test. Do not
// copy an object: both destructors would remove the same path.
class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/kv-launch-XXXXXX";
        path_ = ::mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// 31 bytes long, so padding by one byte gives two cipher blocks; with the 16-byte header of magic
// and salt the encrypted file has 48 bytes.
const std::string kYAML = "- Log:\n- Bugly:\n    appId: abc\n";

TEST(LaunchConfiguration, OpensslCommandLineReadsWhatWeWriteAndViceVersa) {
    TempDir dir;
    const std::string password = "Ab2lJr7fNk7aUh8P";

    auto ours = JQLaunchConfiguration::encrypt(kYAML, password);
    ASSERT_GT(ours.size(), 16u);
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before openssl opens it.
        std::ofstream(dir.path() / "ours.bin", std::ios::binary).write(reinterpret_cast<const char*>(ours.data()),
                                                                        static_cast<std::streamsize>(ours.size()));
    }
    int status = -1;
    // The digest is named because key and IV are derived with it: under another one the same
    // password gives another key.
    std::string plain = runCommand(std::string(KV_OPENSSL_PROGRAM) + " enc -d -aes-256-cbc -md md5 -pass pass:" +
                                       password + " -in " + (dir.path() / "ours.bin").string() + " 2>/dev/null",
                                   &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(plain, kYAML);

    {
        std::ofstream(dir.path() / "plain.yaml") << kYAML;
    }
    runCommand(std::string(KV_OPENSSL_PROGRAM) + " enc -aes-256-cbc -md md5 -salt -pass pass:" + password + " -in " +
                   (dir.path() / "plain.yaml").string() + " -out " + (dir.path() / "theirs.bin").string() +
                   " 2>/dev/null",
               &status);
    ASSERT_EQ(status, 0);
    auto theirs = readBytes(dir.path() / "theirs.bin");
    ASSERT_EQ(std::string(theirs.begin(), theirs.begin() + 8), "Salted__");
    EXPECT_EQ(JQLaunchConfiguration::decrypt(theirs, password), kYAML);
}

TEST(LaunchConfiguration, AGivenSaltGivesTheCommandLinesBytes) {
    // Key and IV come from password and salt alone: with the salt fixed, the
    // file is byte for byte what the command line writes.
    TempDir dir;
    const std::vector<uint8_t> salt = {1, 2, 3, 4, 5, 6, 7, 8};
    auto ours = JQLaunchConfiguration::encrypt(kYAML, "pw", salt);
    ASSERT_EQ(std::string(ours.begin(), ours.begin() + 8), "Salted__");
    EXPECT_TRUE(std::equal(salt.begin(), salt.end(), ours.begin() + 8));
    {
        std::ofstream(dir.path() / "plain.yaml") << kYAML;
    }
    int status = -1;
    runCommand(std::string(KV_OPENSSL_PROGRAM) + " enc -aes-256-cbc -md md5 -pass pass:pw -S 0102030405060708 -in " +
                   (dir.path() / "plain.yaml").string() + " -out " + (dir.path() / "fixed.bin").string() +
                   " 2>/dev/null",
               &status);
    ASSERT_EQ(status, 0);
    // With an explicit salt the command line writes the ciphertext alone.
    EXPECT_EQ(readBytes(dir.path() / "fixed.bin"), std::vector<uint8_t>(ours.begin() + 16, ours.end()));
}

TEST(LaunchConfiguration, DamagedOrForeignDataDoesNotDecrypt) {
    const std::string password = "Ab2lJr7fNk7aUh8P";
    // The truncated case below keeps 48 - 5 = 43 of these bytes, of which 27 are ciphertext, not a
    // multiple of the 16-byte block. The header-only case has magic and salt but not one cipher
    // block.
    auto good = JQLaunchConfiguration::encrypt(kYAML, password);
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        std::string password;
    } cases[] = {
        {"empty", {}, password},
        {"no magic", std::vector<uint8_t>(good.begin() + 1, good.end()), password},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 5), password},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 16), password},
        {"wrong password", good, "Zz1dBt5oCo0uDe6J"},
        {"plain YAML", std::vector<uint8_t>(kYAML.begin(), kYAML.end()), password},
    };
    for (const auto& c : cases) {
        auto plain = JQLaunchConfiguration::decrypt(c.data, c.password);
        // A wrong password can, rarely, still end in valid padding; it never
        // gives back the text.
        EXPECT_TRUE(!plain || *plain != kYAML) << c.what;
        // Padding of a single 01 byte turns up by chance about once in 256 tries, so this one case
        // may yield some text and is exempt from the stricter check.
        if (std::string(c.what) != "wrong password") {
            EXPECT_FALSE(plain) << c.what;
        }
    }
}

// Without a tag, yes and 42 stay strings; a tag selects the type. !!bool takes YES, on and y as
// true and gives false, not an error, for a word such as maybe, and !!int reads 0x1F as 16 + 15 =
// 31.
TEST(LaunchConfiguration, ScalarsAreTextUnlessTagged) {
    const std::string yaml = R"(- M:
    plain: yes
    number: 42
    flagYes: !!bool YES
    flagOn: !!bool on
    flagY: !!bool y
    flagOther: !!bool maybe
    int: !!int 42
    hex: !!int 0x1F
    float: !!float 2.5
    empty:
    list: [a, !!int 1]
- N:
)";
    auto doc = JQLaunchConfiguration::parseYAML(yaml);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->is_array());
    const json& m = (*doc)[0]["M"];
    EXPECT_EQ(m["plain"], "yes");
    EXPECT_EQ(m["number"], "42");
    EXPECT_EQ(m["flagYes"], true);
    EXPECT_EQ(m["flagOn"], true);
    EXPECT_EQ(m["flagY"], true);
    EXPECT_EQ(m["flagOther"], false);
    EXPECT_EQ(m["int"], 42);
    EXPECT_EQ(m["hex"], 31);
    EXPECT_EQ(m["float"], 2.5);
    // A key without a value comes back as an empty string, not null; the module loader turns that
    // into an empty mapping.
    EXPECT_EQ(m["empty"], "");
    EXPECT_EQ(m["list"], json::array({"a", 1}));
    EXPECT_EQ((*doc)[1]["N"], "");
}

TEST(LaunchConfiguration, OnlyTheFirstDocumentCountsAndBrokenYAMLIsReported) {
    auto doc = JQLaunchConfiguration::parseYAML("- A:\n---\n- B:\n");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->size(), 1u);
    std::string error;
    EXPECT_FALSE(JQLaunchConfiguration::parseYAML("- A: [unclosed\n", &error));
    EXPECT_FALSE(error.empty());
}

TEST(LaunchConfiguration, AliasesAndDeepNestingAreRefusedWithTheirLine) {
    using JQLaunchConfiguration::YAMLProblem;
    auto repeat = [](const std::string& piece, size_t times) {
        std::string out;
        for (size_t i = 0; i < times; ++i) out += piece;
        return out;
    };
    const size_t limit = JQLaunchConfiguration::kMaxNesting;
    // The unclosed row of 100,000 brackets expects TooDeep, not Syntax: reading stops at level 65,
    // before the end of the text could show that the brackets are open.
    struct Case {
        const char* what;
        std::string yaml;
        YAMLProblem problem;
        const char* error;  // part of the error text
    } cases[] = {
        {"alias to a scalar", "- A:\n    a: &v 1\n    b: *v\n", YAMLProblem::Alias, "alias at line 3"},
        {"alias to an alias", "- &a [x, x]\n- &b [*a, *a]\n", YAMLProblem::Alias, "alias at line 2"},
        {"an alias in a later document is never read", "- A:\n---\n- *a\n", YAMLProblem::None, ""},
        {"an anchor alone is harmless", "- A: &a\n    k: v\n", YAMLProblem::None, ""},
        {"flow sequences at the limit", repeat("[", limit) + repeat("]", limit), YAMLProblem::None, ""},
        {"flow sequences one past the limit", repeat("[", limit + 1) + repeat("]", limit + 1), YAMLProblem::TooDeep,
         "nesting deeper than 64 levels at line 1"},
        {"a hundred thousand flow levels", repeat("[", 100000), YAMLProblem::TooDeep, "at line 1"},
        {"block sequences one past the limit", repeat("- ", limit + 1) + "x\n", YAMLProblem::TooDeep, "at line 1"},
        {"a hundred thousand block levels", repeat("- ", 100000) + "x\n", YAMLProblem::TooDeep, "at line 1"},
        {"mappings one past the limit, one a line",
         [&] {
             std::string yaml;
             for (size_t i = 0; i <= limit; ++i) yaml += std::string(i * 2, ' ') + "k:\n";
             return yaml + std::string((limit + 1) * 2, ' ') + "v\n";
         }(),
         YAMLProblem::TooDeep, "at line 65"},
        {"broken", "- A: [unclosed\n", YAMLProblem::Syntax, "line"},
        {"empty", "", YAMLProblem::Syntax, "empty YAML document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // Starts as Syntax so that an accepted text passes only if parseYAML sets None itself.
        YAMLProblem problem = YAMLProblem::Syntax;
        auto doc = JQLaunchConfiguration::parseYAML(c.yaml, &error, &problem);
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(doc.has_value(), c.problem == YAMLProblem::None);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // What is accepted at the limit is all there: the innermost list is
    // empty, not cut off.
    auto deepest = JQLaunchConfiguration::parseYAML(repeat("[", limit) + repeat("]", limit));
    ASSERT_TRUE(deepest);
    // Starts at level 1 and takes 63 steps, checking on the way that each list holds exactly one
    // entry, so inner ends at level 64.
    const json* inner = &*deepest;
    for (size_t i = 1; i < limit; ++i) {
        ASSERT_TRUE(inner->is_array() && inner->size() == 1u) << "level " << i;
        inner = &(*inner)[0];
    }
    EXPECT_EQ(*inner, json::array());
}

}  // namespace
