/*
 * Reads, edits and writes INI text. load reads a whole file and parse splits it into sections of
 * entries; lines that are not key=value pairs, and text before the first section, are kept as raw
 * entries so text() writes them back in place. Lookups ignore ASCII case, skip raw entries and the
 * nameless section, and take the first match when a name repeats. Writes replace an existing value
 * or append a new entry. save writes text() to a private temporary file in the target's folder,
 * syncs it and renames it over the target.
 */
#include "platform/ini.h"

#include "platform/ascii.h"
#include "platform/folders.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zib {

namespace {

// Lines that are not key=value pairs (comments, stray text) are kept as they
// are and written back; they carry this mark in place of a key.
constexpr char kRawMark = '\x01';

bool isRaw(const std::string& key) { return !key.empty() && key[0] == kRawMark; }

// Keys and values are single-line: a line break inside one would start a
// new key or section when the file is read again.
std::string oneLine(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

// Whole-string integer in the class library's forms: decimal with an
// optional sign, or hexadecimal with "$" or "0x".
bool parseInt(const std::string& text, int& out)
{
    // Examples traced below: "$FFFFFFFF" gives -1 through the 32-bit pattern, "-0x10" gives -16,
    // and "3000000000" passes the digit loop but fails the decimal range check.
    const std::string s = trimBlanks(text);
    if (s.empty())
        return false;
    size_t i = 0;
    bool neg = false;
    if (s[i] == '+' || s[i] == '-') {
        neg = s[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size())
        return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * base + d;
        // Checked after every digit, so a long digit string is refused before the long long can
        // overflow.
        if (v > 0xFFFFFFFFLL)
            return false;
    }
    if (base == 10) {
        if (neg)
            v = -v;
        if (v < INT32_MIN || v > INT32_MAX)
            return false;
        out = int(v);
    } else {
        // Hexadecimal covers the whole 32-bit pattern.
        out = int(int32_t(uint32_t(v)));
        if (neg)
            out = -out;
    }
    return true;
}

}  // namespace

bool IniFile::load(const std::string& path)
{
    // Cleared first, so a failed or unreadable file leaves an empty document rather than the old
    // contents.
    sections_.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::string text;
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok)
        return false;
    parse(text);
    return true;
}

void IniFile::parse(const std::string& input)
{
    sections_.clear();
    std::string text = input;
    // Drops a UTF-8 byte order mark, which would otherwise become part of the first section name
    // or key.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    Section* cur = nullptr;
    size_t pos = 0;
    // Using <= gives a final line with no line break its own pass. Text ending in a break, or
    // empty text, makes one last pass with an empty line, which is skipped.
    while (pos <= text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trimBlanks(text.substr(pos, end - pos));
        // A CR LF pair counts as one break; a lone CR or LF also ends a line.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        pos = end + 1;
        if (line.empty())
            continue;
        if (line[0] == '[') {
            // Without a closing bracket the name is the rest of the line; text after "]" is
            // dropped. For example, "[Main] x" gives "Main" and "[Main" gives "Main".
            const size_t close = line.find(']');
            sections_.push_back({trimBlanks(line.substr(1, close == std::string::npos ? std::string::npos
                                                                               : close - 1)),
                                 {}});
            // Each push_back may move earlier sections, but cur is always reset to the newest one
            // right after it.
            cur = &sections_.back();
            continue;
        }
        if (!cur) {
            // Text before the first section belongs to no section; it is kept
            // in a nameless one that no lookup reaches.
            sections_.push_back({std::string(1, kRawMark), {}});
            cur = &sections_.back();
        }
        const size_t eq = line.find('=');
        // Comments, lines without "=" and lines starting with "=" become raw entries; the key is
        // split at the first "=", so a value may itself contain "=".
        if (line[0] == ';' || eq == std::string::npos || eq == 0)
            cur->entries.push_back({std::string(1, kRawMark) + line, {}});
        else
            cur->entries.push_back({trimBlanks(line.substr(0, eq)), trimBlanks(line.substr(eq + 1))});
    }
}

std::string IniFile::text() const
{
    std::string out;
    bool first = true;
    for (const Section& s : sections_) {
        const bool nameless = isRaw(s.name);
        if (!nameless) {
            // Blank lines from the input are not kept; output puts exactly one blank line between
            // named sections and none before the first.
            if (!first)
                out += "\n";
            out += "[" + s.name + "]\n";
        }
        first = false;
        for (const Entry& e : s.entries) {
            if (isRaw(e.key))
                out += e.key.substr(1) + "\n";
            else
                out += e.key + "=" + e.value + "\n";
        }
    }
    return out;
}

bool IniFile::save(const std::string& path) const
{
    const size_t slash = path.rfind('/');
    // For example, "/x.ini" gives the folder "/" and "x.ini" gives ".", so the temporary file
    // always lands on the same file system as the target and the rename can replace it.
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    TempFileGuard tmp(makePrivateTempFile(dir, "." + base + ".", ".tmp"));
    if (tmp.path().empty())
        return false;
    // No O_CREAT: the file already exists, made by makePrivateTempFile.
    const int fd = ::open(tmp.path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::string data = text();
    size_t done = 0;
    bool ok = true;
    // Loops over short writes and retries writes interrupted by a signal.
    while (done < data.size()) {
        const ssize_t w = ::write(fd, data.data() + done, data.size() - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        done += size_t(w);
    }
    // The data is synced before the rename, and a failed close also counts as failure, so the
    // target is replaced only by a complete file.
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (!ok || std::rename(tmp.path().c_str(), path.c_str()) != 0)
        return false;
    // Reached only after a successful rename; every earlier return leaves the temporary path with
    // the guard.
    tmp.release();
    return true;
}

IniFile::Section* IniFile::find(const std::string& section)
{
    for (Section& s : sections_)
        if (!isRaw(s.name) && equalsIgnoringAsciiCase(s.name, section))
            return &s;
    return nullptr;
}

const IniFile::Section* IniFile::find(const std::string& section) const
{
    for (const Section& s : sections_)
        if (!isRaw(s.name) && equalsIgnoringAsciiCase(s.name, section))
            return &s;
    return nullptr;
}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& def) const
{
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            if (!isRaw(e.key) && equalsIgnoringAsciiCase(e.key, key))
                return e.value;
    return def;
}

int IniFile::readInteger(const std::string& section, const std::string& key, int def) const
{
    int v = 0;
    // A missing key reads as "", which does not parse, so def is returned; a present but malformed
    // value also yields def.
    return parseInt(readString(section, key), v) ? v : def;
}

bool IniFile::readBool(const std::string& section, const std::string& key, bool def) const
{
    // Any nonzero integer is true; words such as "true" are not integers and give def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const std::string& section, const std::string& key, const std::string& value)
{
    const std::string k = trimBlanks(oneLine(key));
    const std::string v = trimBlanks(oneLine(value));
    const std::string secName = trimBlanks(oneLine(section));
    // Such a key would read back as a comment, a section header or a split at "=", so the call is
    // silently ignored.
    if (k.empty() || k[0] == ';' || k[0] == '[' || k.find('=') != std::string::npos)
        return;  // not a key that could be read back
    Section* s = find(secName);
    if (!s) {
        // A new section is appended at the end of the file.
        sections_.push_back({secName, {}});
        s = &sections_.back();
    }
    for (Entry& e : s->entries)
        if (!isRaw(e.key) && equalsIgnoringAsciiCase(e.key, k)) {
            e.value = v;
            return;
        }
    s->entries.push_back({k, v});
}

void IniFile::writeInteger(const std::string& section, const std::string& key, int value)
{
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(const std::string& section, const std::string& key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

bool IniFile::sectionExists(const std::string& section) const { return find(section) != nullptr; }

bool IniFile::valueExists(const std::string& section, const std::string& key) const
{
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            if (!isRaw(e.key) && equalsIgnoringAsciiCase(e.key, key))
                return true;
    return false;
}

std::vector<std::string> IniFile::sections() const
{
    std::vector<std::string> out;
    for (const Section& s : sections_)
        if (!isRaw(s.name))
            out.push_back(s.name);
    return out;
}

std::vector<std::string> IniFile::keys(const std::string& section) const
{
    std::vector<std::string> out;
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            if (!isRaw(e.key))
                out.push_back(e.key);
    return out;
}

void IniFile::eraseSection(const std::string& section)
{
    // Removes every section of that name, while find and the other lookups see only the first.
    std::erase_if(sections_, [&](const Section& s) {
        return !isRaw(s.name) && equalsIgnoringAsciiCase(s.name, section);
    });
}

void IniFile::deleteKey(const std::string& section, const std::string& key)
{
    // Removes every matching key, but only within the first section of that name.
    if (Section* s = find(section))
        std::erase_if(s->entries, [&](const Entry& e) {
            return !isRaw(e.key) && equalsIgnoringAsciiCase(e.key, key);
        });
}

}  // namespace zib
