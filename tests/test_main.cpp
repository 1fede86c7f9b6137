// Entry point of every test program: a QApplication (fonts, painting and
// widgets need one) and GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // CTest runs a suite at a time and takes 77 as "skipped": said only when
    // every case that was chosen skipped itself, none passed and none failed.
    const auto* tests = ::testing::UnitTest::GetInstance();
    if (result == 0 && tests->skipped_test_count() > 0 && tests->successful_test_count() == 0
        && tests->failed_test_count() == 0)
        return 77;
    return result;
}
