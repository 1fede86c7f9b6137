// The built-in border pictures as the content library decodes them, for
// comparing with what the content dialogs show.
#pragma once

#include "contentlib/ornalib.h"
#include "editor/content/content_widgets.h"
#include "platform/stream.h"

#include <gtest/gtest.h>

namespace zib::test {

inline Bitmap32 decodeBuiltin(int n)
{
    const QByteArray body = builtinBorderContent(n);
    MemoryStream s(body.constData(), size_t(body.size()));
    Bitmap32 b;
    EXPECT_EQ(IconMemContent(&s, &b), 1) << "built-in border " << n;
    return b;
}

}  // namespace zib::test
