// Ini files in the Windows style.
//
// [Section] headers and keys are matched without regard to case; values are
// trimmed of surrounding blanks; a ";" inside a value is part of the value
// (only a line that starts with ";" is a comment).  Order of sections and
// keys is kept when the file is written back.
#pragma once

#include <string>
#include <vector>

namespace zib {

class IniFile {
public:
    IniFile() = default;
    // Loads the file; a missing file gives an empty ini (load returns false).
    bool load(const std::string& path);
    void parse(const std::string& text);  // UTF-8 or ANSI bytes, kept as they are
    // Writes through a temporary file and a rename; false on failure.
    bool save(const std::string& path) const;
    std::string text() const;

    std::string readString(const std::string& section, const std::string& key,
                           const std::string& def = {}) const;
    int readInteger(const std::string& section, const std::string& key, int def) const;
    bool readBool(const std::string& section, const std::string& key, bool def) const;
    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, int value);
    void writeBool(const std::string& section, const std::string& key, bool value);

    bool sectionExists(const std::string& section) const;
    bool valueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(const std::string& section) const;
    void eraseSection(const std::string& section);
    void deleteKey(const std::string& section, const std::string& key);

private:
    struct Entry {
        std::string key, value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    Section* find(const std::string& section);
    const Section* find(const std::string& section) const;
    std::vector<Section> sections_;
};

}  // namespace zib
