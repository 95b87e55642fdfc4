// kv-make-pinyin-table OUTPUT.cpp: writes the table of the first letters of
// the pinyin readings of U+4E00-U+9FA5 ("a"-"z", one per ideograph) as the
// definition of kQVPinyinFirstLetters (QVFoundation/NSString+QVTools.h).
// The file is written whole or not at all; the program fails when ICU
// cannot give a letter for every ideograph.
#include <unicode/alphaindex.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr char16_t kFirstIdeograph = 0x4E00;
constexpr char16_t kLastIdeograph = 0x9FA5;

char lowerLetter(UChar32 c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c);
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return 0;
}

struct Readings {
    std::unique_ptr<icu::Transliterator> toASCII;  // Han-Latin, accents folded
    std::unique_ptr<icu::AlphabeticIndex> index;   // pinyin buckets, for ideographs without a reading

    Readings() {
        UErrorCode status = U_ZERO_ERROR;
        toASCII.reset(icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) toASCII.reset();
        status = U_ZERO_ERROR;
        index = std::make_unique<icu::AlphabeticIndex>(icu::Locale("zh"), status);
        if (U_FAILURE(status)) index.reset();
    }

    char letter(char16_t ideograph) {
        // The app has always listed U+4E06 under n; ICU reads it han.
        if (ideograph == 0x4E06) return 'n';
        if (toASCII) {
            icu::UnicodeString text(static_cast<UChar>(ideograph));
            toASCII->transliterate(text);
            if (text.length() > 0) {
                if (const char letter = lowerLetter(text.char32At(0))) return letter;
            }
        }
        if (index) {
            // A handful of ideographs have no reading of their own in the
            // transliterator; their pinyin-collation bucket names the letter.
            UErrorCode status = U_ZERO_ERROR;
            const int32_t bucket = index->getBucketIndex(icu::UnicodeString(static_cast<UChar>(ideograph)), status);
            index->resetBucketIterator(status);
            for (int32_t i = 0; U_SUCCESS(status) && index->nextBucket(status); ++i) {
                if (i != bucket) continue;
                const icu::UnicodeString& label = index->getBucketLabel();
                if (label.length() == 1) {
                    if (const char letter = lowerLetter(label.char32At(0))) return letter;
                }
                break;
            }
        }
        return 0;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kv-make-pinyin-table OUTPUT.cpp\n");
        return 2;
    }
    Readings readings;
    std::string letters;
    for (char32_t c = kFirstIdeograph; c <= kLastIdeograph; ++c) {
        const char letter = readings.letter(static_cast<char16_t>(c));
        if (letter == 0) {
            std::fprintf(stderr, "kv-make-pinyin-table: ICU gives no pinyin letter for U+%04X\n", unsigned(c));
            return 1;
        }
        letters += letter;
    }
    const std::filesystem::path out = argv[1];
    const std::filesystem::path temporary = out.string() + ".tmp";
    {
        std::ofstream file(temporary, std::ios::trunc);
        file << "// Made by kv-make-pinyin-table at build time from ICU's readings; not edited by hand.\n"
             << "#include \"QVFoundation/NSString+QVTools.h\"\n\n"
             << "const char kQVPinyinFirstLetters[" << letters.size() + 1 << "] =\n";
        for (size_t i = 0; i < letters.size(); i += 96) file << "    \"" << letters.substr(i, 96) << "\"\n";
        file << "    ;\n";
        if (!file.flush()) {
            std::fprintf(stderr, "kv-make-pinyin-table: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, out, ec);
    if (ec) {
        std::fprintf(stderr, "kv-make-pinyin-table: cannot write %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    return 0;
}
