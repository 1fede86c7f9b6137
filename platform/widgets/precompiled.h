// The outside headers that the libraries with windows include, compiled once
// for all of them in the clang build (see zib_widgets_pch in
// cmake/ZibCommon.cmake).  Only headers of other projects belong here: the
// g++ build compiles every source without it, so that a missing include
// still shows there.
#pragma once

#include <QtCore>
#include <QtGui>
#include <QtWidgets>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
