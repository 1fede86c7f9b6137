// DlgTimeRange: the dialog in which a time range is typed exactly, as
// minutes, seconds and hundredths for its start and its end, with the
// range's length shown in the same units.  The preview player uses it for the
// range to cut (bounds 0 and the file's length), the object dialogs for an
// object's span (bounds the clip's start and end).
//
// The fields show times relative to the lower bound.  Times are split and
// joined in whole numbers (hundredths = ticks / 100,000, truncated), and a
// start or end whose fields were left as they were comes back exactly as it
// went in, so OK without changes never moves a range.  A refused OK keeps
// that for the time it did not refuse as out of bounds, as long as nobody
// types in its fields.
#pragma once

#include "controls/frm_base.h"

#include <QString>

#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;

namespace zib {

class ImageButton;

class DlgTimeRange : public FrmBase {
    Q_OBJECT
public:
    explicit DlgTimeRange(QWidget* parent = nullptr);

    // Fills the dialog: the range and its bounds, all absolute media times.
    void SetRange(int64_t start, int64_t end, int64_t lowerBound, int64_t upperBound);

    // After an OK (result 1): the range, absolute, with
    // lower bound <= start < end <= upper bound.
    int64_t rangeStart() const { return rangeStart_; }
    int64_t rangeEnd() const { return rangeEnd_; }
    int64_t lowerBound() const { return lowerBound_; }
    int64_t upperBound() const { return upperBound_; }

    QLabel* lblInfo1() const { return lblInfo1_; }
    QLabel* lblInfo2() const { return lblInfo2_; }

    // Minutes, seconds and hundredths of a time (each truncated toward zero,
    // so a negative time gives negative parts), and back.
    struct Parts {
        int64_t minutes = 0, seconds = 0, hundredths = 0;
        bool operator==(const Parts&) const = default;
    };
    static Parts Split(int64_t ticks);
    static int64_t Join(const Parts& p);

public slots:
    void btnOkClick();
    void edtSTm1Change();

private:
    void ReadFields();
    void fill(const std::array<QLineEdit*, 3>& edits, const Parts& p);
    Parts readParts(const std::array<QLineEdit*, 3>& edits) const;

    int64_t rangeStart_ = 0, rangeEnd_ = 0;  // relative while open, absolute after OK
    int64_t lowerBound_ = 0, upperBound_ = 0;
    int64_t loadedStart_ = 0, loadedEnd_ = 0;  // as handed in, relative
    Parts loadedStartParts_, loadedEndParts_;
    bool loading_ = false;
    bool refused_ = false;  // an OK was refused since the dialog was filled
    // The start or the end is taken as its fields show it: it was refused
    // as too small or too large, or typed in after a refusal.
    bool startRetyped_ = false, endRetyped_ = false;

    QLabel* lblInfo1_;
    QLabel* lblInfo2_;
    std::array<QLineEdit*, 3> edtS_{};
    std::array<QLineEdit*, 3> edtE_{};
    std::array<QLineEdit*, 3> edtR_{};
    ImageButton* btnOk_;
};

}  // namespace zib
