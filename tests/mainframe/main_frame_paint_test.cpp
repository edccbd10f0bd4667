// The main window's pages painted offscreen at each display scale: every shown text drawn and unclipped.

#include "model/downloader_model.h"
#include "tests/mainframe/main_frame_fixture.h"
#include "ui/mainframe/progress_texts.h"

namespace mainframe_test {
namespace {

TEST_F(MainFrameTest, EveryPageShowsItsTextsAtEveryScale) {
    for (float factor : {1.0f, 1.5f, 2.0f}) {
        setScale(factor);
        open();
        QVDownloaderModel::instance().progressCallback(35, 356ull << 20, 1ull << 30);
        frame->findControl("apkinstallprogresslabel")
            ->setText(std::string(mainframe::kDownloadingGameText) + " (1/2)");
        frame->findControl("apkfilenamelabel")->setText("12M<c b8b8ba> / 96M</c>");
        for (int page = 0; page <= 3; ++page) {
            frame->selectPage(page);
            ASSERT_EQ(frame->currentPage(), page);
            checkTexts(*frame, "page " + std::to_string(page) + " at " + std::to_string(factor));
        }
        closeFrame();
    }
}

}  // namespace
}  // namespace mainframe_test
