// Answers the font, colour and file dialogs of the picture dialogs from
// queues (an empty queue cancels) and keeps what they were opened with.
#pragma once

#include "editor/ui/common_dialogs.h"
#include "editor/ui/modal.h"

#include <QColorDialog>

#include <deque>
#include <optional>
#include <vector>

namespace zib::dialogtest {

// Answers each modal dialog opened while an instance lives: font and colour dialogs take their
// next queued answer, and every other dialog is rejected.
class DialogAnswers {
public:
    // The modal answer is held in modal_, so the routing to answer() lasts exactly as long as this
    // object.
    DialogAnswers()
        : modal_([this](QDialog& d) { return answer(d); })
    {
    }

    // Queues one answer for a later font dialog; std::nullopt makes that dialog be rejected.
    void answerFont(std::optional<FontChoice> f) { fonts.push_back(std::move(f)); }
    // Colours use the packing of answer(): red in the low byte, green in bits 8 to 15, blue in
    // bits 16 to 23, so 0x00FFFF is red 255, green 255, blue 0.
    void answerColour(std::optional<uint32_t> c) { colours.push_back(c); }
    // An empty path queues an empty list rather than a list holding one empty string.
    void answerOpenFile(const QString& path) { files_.push(path.isEmpty() ? QStringList{} : QStringList{path}); }

    // What was asked, in order.
    std::vector<QString> titles;
    // The choice each font dialog held when it opened, recorded before answer() overwrites it.
    std::vector<FontChoice> fontsShown;
    std::vector<uint32_t> coloursShown;
    // Built from the requests files_ recorded, in the order the file dialogs asked.
    std::vector<QString> filtersShown() const
    {
        std::vector<QString> f;
        for (const FileDialogRequest& r : files_.requests())
            f.push_back(r.filter);
        return f;
    }
    std::vector<QString> fileTitles() const
    {
        std::vector<QString> t;
        for (const FileDialogRequest& r : files_.requests())
            t.push_back(r.title);
        return t;
    }

    // Public so that a test can check or refill the queues; the front answer is used first.
    std::deque<std::optional<FontChoice>> fonts;
    std::deque<std::optional<uint32_t>> colours;

private:
    int answer(QDialog& d)
    {
        // Recorded before the type check, so dialogs that end up rejected are listed as well.
        titles.push_back(d.windowTitle());
        if (auto* f = qobject_cast<FontDialog*>(&d)) {
            fontsShown.push_back(f->choice());
            if (fonts.empty())
                return QDialog::Rejected;
            // Copied before pop_front, which would otherwise leave a reference to a removed
            // element.
            const auto a = fonts.front();
            fonts.pop_front();
            if (!a)
                return QDialog::Rejected;
            f->setChoice(*a);
            return QDialog::Accepted;
        }
        if (auto* c = qobject_cast<QColorDialog*>(&d)) {
            const QColor shown = c->currentColor();
            // Packs 8-bit channels; for example red 255, green 0, blue 16 gives 0x1000FF.
            coloursShown.push_back(uint32_t(shown.red()) | uint32_t(shown.green()) << 8 |
                                   uint32_t(shown.blue()) << 16);
            if (colours.empty())
                return QDialog::Rejected;
            const auto a = colours.front();
            colours.pop_front();
            if (!a)
                return QDialog::Rejected;
            c->setCurrentColor(QColor(int(*a & 0xFF), int((*a >> 8) & 0xFF), int((*a >> 16) & 0xFF)));
            return QDialog::Accepted;
        }
        // Other dialog types take no answer from either queue.
        return QDialog::Rejected;
    }

    ScopedModalAnswer modal_;
    // Paths queued by answerOpenFile go here; its requests() feed filtersShown and fileTitles.
    ScopedFileDialogAnswer files_;
};

}  // namespace zib::dialogtest
