// Notices that name files: under a heading, the first few names (a long one
// shortened in its middle) and how many more there are, every name in full
// in the details.  The editor window's notice of files it did not take and
// the file dialogs' line about names they cannot show are made here, so
// that both say the same.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zib {

// At most this many names of one list are shown in a notice's text, so that
// it stays on the screen.
inline constexpr qsizetype kNoticeNames = 8;

// The heading over files that cannot be opened because the characters of
// their names (or of a folder's on the way) cannot be read.
QString unreadableNamesHeading();

class NameNotice {
public:
    // `moreInDetails`: the line that tells how many names a list leaves
    // out adds that all of them are in the details (a message box's); the
    // file dialogs show the details otherwise.
    explicit NameNotice(bool moreInDetails = true) : moreInDetails_(moreInDetails) {}

    // Adds a heading and its names, a blank line apart from what came before.
    void addList(const QString& heading, const QStringList& names);
    // Adds a paragraph to the text only.
    void addParagraph(const QString& paragraph);

    const QString& text() const { return text_; }
    // The headings and every name in full; empty when the text shows every
    // name whole.
    QString details() const { return leftOut_ ? details_ : QString(); }

private:
    bool moreInDetails_;
    bool leftOut_ = false;
    QString text_, details_;
};

// What the file dialogs cannot show of a folder: the entries whose names
// are not UTF-8 text (the file system's encoding), which its listing leaves
// out.  Folders come first, each name followed by "/", then the regular
// files (or links to them) whose names match one of the wildcard patterns
// (without regard to case); names that begin with "." (hidden) are left
// out.  The names as Qt reads them (each character that cannot be read as
// U+FFFD), in the order of their bytes.
QStringList unreadableEntries(const QByteArray& folder, const QStringList& patterns);

}  // namespace zib
