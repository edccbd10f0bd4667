#pragma once
// The model's clean-up at the end of a run, with the parts that need the layers above the model.

class QVDownloaderModel;

namespace controller {

// QVDownloaderModel::clear with the package file of this run, then, when the user quit during the
// download, the synchronous exit report with the logs ("downloading").
void cleanUpModel(QVDownloaderModel& model);

}  // namespace controller
