// The model's bundle table lives with the skin resources, where textById falls back to it.

#include "model/downloader_model.h"
#include "ui/resources/skin_resources.h"

bool QVDownloaderModel::loadLanguage(std::string_view text) {
    return ui::resources::skinResources().bundle().load(text);
}
