// Time zones: fixed offsets, and tz database zones read from their TZif
// files (with the POSIX rule of the footer for times past the table).
#include "Foundation/NSTimeZone.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "Foundation/KVCivilTime.h"

namespace {

using kv::civil::daysFromCivil;
using kv::civil::floorDiv;

// A POSIX TZ rule such as "CST-8" or "EST5EDT,M3.2.0,M11.1.0".
struct PosixRule {
    int stdOffset = 0;  // seconds east of GMT
    bool hasDst = false;
    int dstOffset = 0;
    struct When {
        char kind = 'M';  // 'J' (1-365, no Feb 29), 'D' (0-365), 'M' (month.week.day)
        int a = 0, b = 0, c = 0;
        int time = 7200;  // seconds after local midnight
    } start, end;

    // Local midnight-based instant (seconds since 1970, local) of w in year.
    static int64_t localTime(const When& w, int64_t year) {
        int64_t day;
        if (w.kind == 'J') {
            // 'J' numbering never counts February 29, so day 60 is March 1 in every year; in a
            // leap year the days from 60 on move one further.
            day = daysFromCivil(year, 1, 1) + w.a - 1 + (kv::civil::isLeap(year) && w.a >= 60 ? 1 : 0);
        } else if (w.kind == 'D') {
            // Zero-based, and February 29 is counted.
            day = daysFromCivil(year, 1, 1) + w.a;
        } else {
            const int64_t first = daysFromCivil(year, w.a, 1);
            // The first wanted weekday (Sunday is 0) on or after the 1st, then whole weeks on. For
            // M3.2.0 in 2024, March 1 is a Friday: (0 - 5 + 7) % 7 = 2 gives March 3, and one more
            // week March 10. Week 5 means the last such day, so the loop steps back when that runs
            // past the end of the month.
            int64_t d = first + (w.c - kv::civil::weekday(first) + 7) % 7 + (w.b - 1) * 7;
            while (d >= first + kv::civil::daysInMonth(year, w.a)) d -= 7;
            day = d;
        }
        return day * 86400 + w.time;
    }

    int offsetAt(int64_t utc) const {
        if (!hasDst) return stdOffset;
        // The rule's dates are local, so the year is taken from the local date, not the UTC one.
        const int64_t year = kv::civil::civilFromDays(floorDiv(utc + stdOffset, 86400)).year;
        // Each change is written in the wall time in force just before it: the start in standard
        // time, the end in daylight time. With EST5EDT, 02:00 is 07:00 UTC at the start but 06:00
        // UTC at the end.
        const int64_t dstStart = localTime(start, year) - stdOffset;
        const int64_t dstEnd = localTime(end, year) - dstOffset;
        // South of the equator daylight time runs over New Year, so the end comes before the start
        // within one year; daylight time is then everything outside the span from end to start.
        const bool inDst = dstStart < dstEnd ? (utc >= dstStart && utc < dstEnd) : !(utc >= dstEnd && utc < dstStart);
        return inDst ? dstOffset : stdOffset;
    }
};

// Recursive-descent reader with one cursor, i_, that the helpers move forward and never put back
// on failure, so an instance serves for a single parse(). It holds only a view: the string must
// outlive it.
class RuleParser {
public:
    explicit RuleParser(std::string_view s) : s_(s) {}

    std::optional<PosixRule> parse() {
        PosixRule rule;
        if (!name()) return std::nullopt;
        auto off = offset();
        if (!off) return std::nullopt;
        // POSIX counts west as positive and this struct counts east: "CST-8" reads as -28800 and
        // is stored as +28800.
        rule.stdOffset = -*off;
        if (i_ == s_.size()) return rule;
        if (!name()) return std::nullopt;
        rule.hasDst = true;
        // A daylight name without its own offset means one hour ahead of standard time: EST5EDT
        // gives -18000 and -14400.
        rule.dstOffset = rule.stdOffset + 3600;
        if (i_ < s_.size() && s_[i_] != ',') {
            auto dst = offset();
            if (!dst) return std::nullopt;
            rule.dstOffset = -*dst;
        }
        if (i_ == s_.size()) {
            // No rule given: the US rules, as POSIX leaves it to the system.
            rule.start = {'M', 3, 2, 0, 7200};
            rule.end = {'M', 11, 1, 0, 7200};
            return rule;
        }
        // The end-of-string case has returned above, so the first s_[i_] is in range; the second
        // needs its own check because when() may have used up the text.
        if (s_[i_++] != ',' || !when(rule.start) || i_ >= s_.size() || s_[i_++] != ',' || !when(rule.end))
            return std::nullopt;
        if (i_ != s_.size()) return std::nullopt;
        return rule;
    }

private:
    // Only skips the abbreviation; its text is not kept. The <...> form may hold digits and signs,
    // as in "<+08>-8", while a bare name needs at least three letters.
    bool name() {
        if (i_ < s_.size() && s_[i_] == '<') {
            const size_t close = s_.find('>', i_);
            if (close == std::string_view::npos) return false;
            i_ = close + 1;
            return true;
        }
        const size_t start = i_;
        while (i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_]))) ++i_;
        return i_ - start >= 3;
    }

    // Stops after three digits, so the value is at most 999; the rest of a longer run is left for
    // the caller to trip over.
    std::optional<int> number() {
        const size_t start = i_;
        int v = 0;
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_])) && i_ - start < 3)
            v = v * 10 + (s_[i_++] - '0');
        if (i_ == start) return std::nullopt;
        return v;
    }

    // [+-]hh[:mm[:ss]] in seconds (positive west, as POSIX writes it).
    std::optional<int> offset() {
        int sign = 1;
        if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) sign = s_[i_++] == '-' ? -1 : 1;
        auto h = number();
        if (!h) return std::nullopt;
        int total = *h * 3600;
        // Minutes, then seconds, each only after a colon; the first missing colon ends the loop,
        // so seconds can't appear without minutes. "5:30" gives 18000 + 1800 = 19800.
        for (int mul : {60, 1}) {
            if (i_ < s_.size() && s_[i_] == ':') {
                ++i_;
                auto v = number();
                if (!v) return std::nullopt;
                total += *v * mul;
            } else {
                break;
            }
        }
        return sign * total;
    }

    // Reads one change date into w, with 02:00 (7200) unless "/time" follows. That time goes
    // through offset(), so it may carry a sign: "/-1" is 23:00 on the day before.
    bool when(PosixRule::When& w) {
        if (i_ >= s_.size()) return false;
        if (s_[i_] == 'M') {
            ++i_;
            auto m = number();
            if (!m || i_ >= s_.size() || s_[i_++] != '.') return false;
            auto wk = number();
            if (!wk || i_ >= s_.size() || s_[i_++] != '.') return false;
            auto d = number();
            if (!d || *m < 1 || *m > 12 || *wk < 1 || *wk > 5 || *d > 6) return false;
            w = {'M', *m, *wk, *d, 7200};
        } else if (s_[i_] == 'J') {
            ++i_;
            auto n = number();
            if (!n || *n < 1 || *n > 365) return false;
            w = {'J', *n, 0, 0, 7200};
        } else {
            auto n = number();
            if (!n || *n > 365) return false;
            w = {'D', *n, 0, 0, 7200};
        }
        if (i_ < s_.size() && s_[i_] == '/') {
            ++i_;
            auto t = offset();
            if (!t) return false;
            w.time = *t;
        }
        return true;
    }

    std::string_view s_;
    size_t i_ = 0;
};

}  // namespace

// Filled in once, then shared as const by the copies of a zone and by the cache. offsets runs
// parallel to transitions, and transitions must ascend for the binary search in offsetAt.
struct NSTimeZone::Data {
    std::string name;
    // Transitions (UTC seconds) and the offset that starts at each.
    std::vector<int64_t> transitions;
    std::vector<int> offsets;
    int initialOffset = 0;  // before the first transition, or the fixed offset
    std::optional<PosixRule> rule;  // after the last transition

    int offsetAt(int64_t utc) const {
        if (transitions.empty() || utc < transitions.front()) {
            // A zone with a rule and no table, such as one made from the TZ variable, follows the
            // rule at every instant.
            if (transitions.empty() && rule) return rule->offsetAt(utc);
            return initialOffset;
        }
        if (utc >= transitions.back() && rule) return rule->offsetAt(utc);
        // upper_bound finds the first transition after utc, so the one before it is in force, and
        // an instant equal to a transition already has the new offset. With transitions {100, 200}
        // and utc 150 it finds index 1 and uses offsets[0]. Times before the first entry have
        // returned above, so the index can't go below 0.
        auto it = std::upper_bound(transitions.begin(), transitions.end(), utc);
        return offsets[static_cast<size_t>(it - transitions.begin()) - 1];
    }
};

namespace {

// The sign is written apart from the digits so that it shows even when the hours are 0: -1800
// gives "GMT-0030". Odd seconds are dropped from the name only.
std::string fixedName(int seconds) {
    const int a = std::abs(seconds);
    char buf[16];
    std::snprintf(buf, sizeof buf, "GMT%c%02d%02d", seconds < 0 ? '-' : '+', a / 3600, a / 60 % 60);
    return buf;
}

// No transitions and no rule, so offsetAt answers initialOffset for every instant.
std::shared_ptr<const NSTimeZone::Data> fixedZone(std::string name, int seconds) {
    auto data = std::make_shared<NSTimeZone::Data>();
    data->name = std::move(name);
    data->initialOffset = seconds;
    return data;
}

// "GMT", "UTC", "UT", "Z", "GMT+8", "GMT+0800", "UTC-05:30", "+0800", "-05".
std::optional<int> parseFixedOffset(std::string_view s) {
    // "UTC" has to come before "UT", or "UTC+8" would lose only two letters and leave "C+8".
    for (std::string_view prefix : {"GMT", "UTC", "UT"}) {
        if (s.substr(0, prefix.size()) == prefix) {
            s.remove_prefix(prefix.size());
            if (s.empty()) return 0;
            break;
        }
    }
    if (s == "Z") return 0;
    if (s.empty() || (s[0] != '+' && s[0] != '-')) return std::nullopt;
    const int sign = s[0] == '-' ? -1 : 1;
    s.remove_prefix(1);
    std::string digits;
    bool colon = false;
    for (char c : s) {
        if (c == ':' && !colon && (digits.size() == 1 || digits.size() == 2)) {
            // Pads a one-digit hour so that a colon form always ends up with four digits: "5:30"
            // becomes "0530". Three digits after a colon then mean a lone minute digit, which is
            // refused below.
            if (digits.size() == 1) digits.insert(digits.begin(), '0');
            colon = true;
        } else if (c >= '0' && c <= '9') {
            digits += c;
        } else {
            return std::nullopt;
        }
    }
    int h, m = 0;
    if (digits.size() == 1 || digits.size() == 2) {
        // A colon with no minutes after it, as in "+08:".
        if (colon) return std::nullopt;
        h = std::stoi(digits);
    } else if (digits.size() == 4 || (digits.size() == 3 && !colon)) {
        // The last two digits are the minutes: "530" is 5 hours 30, "0800" is 8 hours.
        h = std::stoi(digits.substr(0, digits.size() - 2));
        m = std::stoi(digits.substr(digits.size() - 2));
    } else {
        return std::nullopt;
    }
    if (h > 18 || m > 59) return std::nullopt;
    return sign * (h * 3600 + m * 60);
}

// TZif numbers are big-endian. The bytes are widened to unsigned before the shift, since a byte of
// 0x80 or more shifted by 24 would overflow an int.
uint32_t be32(const unsigned char* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
int64_t be64(const unsigned char* p) { return static_cast<int64_t>((uint64_t(be32(p)) << 32) | be32(p + 4)); }

// Reads a TZif file (version 1, or the 64-bit block of versions 2 and later).
std::shared_ptr<const NSTimeZone::Data> readTZif(const std::string& name, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t pos = 0;
    // Checks for a whole 44-byte header with its magic at the given place, then reads the six
    // counts, which start at byte 20.
    auto header = [&](size_t at, uint32_t counts[6]) {
        if (bytes.size() < at + 44 || bytes.compare(at, 4, "TZif") != 0) return false;
        for (int i = 0; i < 6; ++i) counts[i] = be32(data + at + 20 + 4 * i);
        return true;
    };
    uint32_t c[6];  // isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt
    if (!header(0, c)) return nullptr;
    const char version = bytes[4];
    int timeSize = 4;
    pos = 44;
    if (version >= '2') {
        // Later versions repeat the data in 64-bit form after the 32-bit block. This steps over
        // the first block: 4-byte times, 1-byte type indices, 6-byte types, the abbreviation
        // characters, 8-byte leap records and the two sets of 1-byte flags.
        pos += c[3] * 4 + c[3] + c[4] * 6 + c[5] + c[2] * 8 + c[1] + c[0];
        if (!header(pos, c)) return nullptr;
        pos += 44;
        timeSize = 8;
    }
    // The same layout, but in the 64-bit block a time takes 8 bytes and a leap record 12.
    const size_t need = c[3] * timeSize + c[3] + c[4] * 6 + c[5] + c[2] * (timeSize + 4) + c[1] + c[0];
    if (bytes.size() < pos + need || c[4] == 0) return nullptr;
    auto zone = std::make_shared<NSTimeZone::Data>();
    zone->name = name;
    const unsigned char* times = data + pos;
    const unsigned char* indices = times + c[3] * timeSize;
    const unsigned char* types = indices + c[3];
    std::vector<int> typeOffsets(c[4]);
    std::vector<bool> typeDst(c[4]);
    for (uint32_t i = 0; i < c[4]; ++i) {
        typeOffsets[i] = static_cast<int32_t>(be32(types + 6 * i));
        typeDst[i] = types[6 * i + 4] != 0;
    }
    for (uint32_t i = 0; i < c[3]; ++i) {
        // The cast to int32_t keeps the sign of times before 1970: 0xFFFFFFFF must become -1, not
        // 4294967295.
        const int64_t t = timeSize == 8 ? be64(times + 8 * i) : static_cast<int32_t>(be32(times + 4 * i));
        const uint8_t idx = indices[i];
        if (idx >= c[4]) return nullptr;
        zone->transitions.push_back(t);
        zone->offsets.push_back(typeOffsets[idx]);
    }
    // Before the first transition: the first standard-time type.
    zone->initialOffset = typeOffsets[0];
    // If every type is daylight time, type 0 stays in use.
    for (uint32_t i = 0; i < c[4]; ++i) {
        if (!typeDst[i]) {
            zone->initialOffset = typeOffsets[i];
            break;
        }
    }
    // Only the 64-bit block has a footer: a POSIX rule between two newlines. If it is empty or
    // can't be parsed, rule stays unset and the last offset of the table holds from then on.
    if (timeSize == 8) {
        size_t footer = pos + need;
        if (footer < bytes.size() && bytes[footer] == '\n') {
            const size_t endLine = bytes.find('\n', footer + 1);
            if (endLine != std::string::npos) {
                const std::string tz = bytes.substr(footer + 1, endLine - footer - 1);
                if (!tz.empty()) zone->rule = RuleParser(tz).parse();
            }
        }
    }
    return zone;
}

// The name becomes part of a file path, so it may not be absolute or climb out with "..". Names
// such as "America/New_York" and "Etc/GMT+5" pass.
bool safeZoneName(std::string_view name) {
    if (name.empty() || name[0] == '/' || name.find("..") != std::string_view::npos) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '_' && c != '-' && c != '+') return false;
    return true;
}

std::shared_ptr<const NSTimeZone::Data> loadZone(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const NSTimeZone::Data>> cache;
    // Held during the file read as well, so threads asking for the same new zone read it once.
    // Failures are not cached: an unknown name goes back to the disk each time.
    std::lock_guard lock(mutex);
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    auto zone = readTZif(name, "/usr/share/zoneinfo/" + name);
    if (zone) cache.emplace(name, zone);
    return zone;
}

}  // namespace

std::optional<NSTimeZone> NSTimeZone::timeZoneWithName(const std::string& name) {
    if (auto offset = parseFixedOffset(name)) {
        // "UTC" keeps its name; the other spellings take the normal form, so "Z" becomes "GMT" and
        // "+0800" becomes "GMT+0800".
        if (name == "UTC") return NSTimeZone(fixedZone(name, 0));
        return timeZoneForSecondsFromGMT(*offset);
    }
    if (!safeZoneName(name)) return std::nullopt;
    if (auto zone = loadZone(name)) return NSTimeZone(zone);
    return std::nullopt;
}

NSTimeZone NSTimeZone::timeZoneForSecondsFromGMT(int seconds) {
    return NSTimeZone(fixedZone(seconds == 0 ? "GMT" : fixedName(seconds), seconds));
}

NSTimeZone NSTimeZone::localTimeZone() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string name = tz[0] == ':' ? tz + 1 : tz;
        if (auto zone = timeZoneWithName(name)) return *zone;
        // Tried after the zone name, because a string such as "EST5EDT" can be both a tz database
        // name and a rule. If neither reading works, TZ is ignored and /etc/localtime decides.
        if (auto rule = RuleParser(name).parse()) {
            auto data = std::make_shared<Data>();
            data->name = name;
            data->initialOffset = rule->stdOffset;
            data->rule = rule;
            return NSTimeZone(data);
        }
    }
    char target[4096];
    // readlink adds no terminator, so the string is built from the returned length. It fails when
    // the path is not a symbolic link, which leaves the name "localtime".
    const ssize_t n = ::readlink("/etc/localtime", target, sizeof target - 1);
    std::string name = "localtime";
    if (n > 0) {
        const std::string link(target, static_cast<size_t>(n));
        const size_t at = link.find("zoneinfo/");
        // Skips the 9 characters of "zoneinfo/": "/usr/share/zoneinfo/Asia/Shanghai" gives
        // "Asia/Shanghai".
        if (at != std::string::npos) name = link.substr(at + 9);
        if (auto zone = timeZoneWithName(name)) return *zone;
    }
    // Covers a plain file, or a link whose name leads to no zone: the data is read directly from
    // the path.
    if (auto zone = readTZif(name, "/etc/localtime")) return NSTimeZone(zone);
    return NSTimeZone(fixedZone("UTC", 0));
}

const std::string& NSTimeZone::name() const { return data_->name; }

int NSTimeZone::secondsFromGMTForDate(double date) const {
    return data_->offsetAt(kv::civil::clampedSeconds(date));
}

int NSTimeZone::secondsFromGMTForLocalTime(double localSeconds) const {
    const int64_t local = kv::civil::clampedSeconds(localSeconds);
    // The wall time is treated as if it were UTC and probed a day to each side. Ordinary offsets
    // are well under a day, so a nearby change falls between the two probes.
    const int before = data_->offsetAt(local - 86400);
    const int after = data_->offsetAt(local + 86400);
    // A candidate offset is right when the instant it gives has that offset.
    // In a repeated hour both are right: take the earlier instant.
    std::optional<int> best;
    for (int candidate : {before, after}) {
        // New York, 3 November 2024, 01:30: -14400 gives 05:30 UTC and -18000 gives 06:30 UTC, and
        // both agree with the change at 06:00 UTC. The larger offset is the earlier instant
        // because it is subtracted.
        if (data_->offsetAt(local - candidate) == candidate && (!best || candidate > *best)) best = candidate;
    }
    // In a skipped hour none is: read the wall time with the offset before
    // the change, which lands after it.
    return best.value_or(before);
}
