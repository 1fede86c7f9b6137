// The outside headers that most test sources include, compiled once for all
// test programs of the clang build (see zib_gtest in cmake/ZibCommon.cmake).
// Only headers of other projects belong here; the g++ build goes without it.
#pragma once

#include <gtest/gtest.h>

#include <QtCore>
#include <QtGui>
#include <QtNetwork>
#include <QtTest>
#include <QtWidgets>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
