// Notices that name files: under a heading, the first few names (a long one
// shortened in its middle) and how many more there are, every name in full
// in the details.
#pragma once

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
    // out adds that all of them are in the details (a message box's).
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

}  // namespace zib
