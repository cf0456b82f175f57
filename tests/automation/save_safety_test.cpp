// A process killed while it saves a workbook leaves the original file intact (or the new one
// complete): killed at each stage of a save, and killed at arbitrary moments while it saves
// over and over.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "automation/xlsx/safe_save.h"
#include "tests/automation/workbook_fixtures.h"

namespace rtl::testing_support {
namespace {

xlsx::SaveStage g_killAt;

void KillAtStage(xlsx::SaveStage stage) {
    if (stage == g_killAt) raise(SIGKILL);
}

class SaveSafety : public WorkbookFixture {
protected:
    void SetUp() override {
        WorkbookFixture::SetUp();
        Python(R"PY(
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("Data")
for r in range(1, 5001):
    ws.append([r, "text %d" % r, r * 0.5, "more", r % 7])
wb.save(path("big.xlsx"))
)PY");
    }

    // Runs `work` in a child process and returns how it ended (the wait status).
    template <typename Work>
    static int InChild(Work work) {
        const pid_t child = fork();
        if (child == 0) {
            work();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }

    // Writes A1 = value and saves, in this process.
    void WriteAndSave(int value) {
        const Variant app = CreateOleObject(u"Excel.Application");
        const Variant book = OpenWorkbook(app, Path("big.xlsx"));
        WriteCell(WorksheetOf(book, 1), 1, 1, Variant(value));
        CloseWorkbook(book, true);
    }

    std::string FirstCellByOpenpyxl() {
        return Python("print(openpyxl.load_workbook(path('big.xlsx'), read_only=True)['Data']['A1'].value)\n");
    }
};

TEST_F(SaveSafety, KilledAtEachStage) {
    const std::string original = ReadBytes(Path("big.xlsx"));
    const xlsx::SaveStage stages[] = {xlsx::SaveStage::TemporaryCreated, xlsx::SaveStage::ContentWritten,
                                      xlsx::SaveStage::ContentSynced};
    for (xlsx::SaveStage stage : stages) {
        const int status = InChild([&] {
            g_killAt = stage;
            xlsx::SetSaveStageHook(KillAtStage);
            WriteAndSave(-1);
        });
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << static_cast<int>(stage);
        EXPECT_EQ(ReadBytes(Path("big.xlsx")), original) << static_cast<int>(stage);
    }
    EXPECT_EQ(FirstCellByOpenpyxl(), "1\n");
    // Killed right after the new file took the old one's place: the new file is complete.
    const int status = InChild([&] {
        g_killAt = xlsx::SaveStage::Replaced;
        xlsx::SetSaveStageHook(KillAtStage);
        WriteAndSave(-2);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(FirstCellByOpenpyxl(), "-2\n");
}

TEST_F(SaveSafety, KilledAtArbitraryMoments) {
    // The child saves again and again; whenever it dies the file is a whole workbook.
    for (int round = 0; round < 6; ++round) {
        const pid_t child = fork();
        if (child == 0) {
            for (int i = 1;; ++i) WriteAndSave(i);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + 170 * round));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        const Variant app = CreateOleObject(u"Excel.Application");
        const Variant book = OpenWorkbook(app, Path("big.xlsx"));
        EXPECT_EQ(ReadCell(WorksheetOf(book, 1), 5000, 2).AsAnsiString().str(), "text 5000") << round;
        CloseWorkbook(book, false);
    }
    const std::string first = FirstCellByOpenpyxl();
    EXPECT_GT(std::stoi(first), 0);
}

}  // namespace
}  // namespace rtl::testing_support
