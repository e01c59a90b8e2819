/*
 * Builds one Worker per worker number. Each Worker queries an item, fills an ItemRecord from the
 * answer, checks its values against the package layout, fetches its pictures through ItemImages
 * and then builds the row. The outcome carries the title, the failures in the order they arose and
 * the written pictures, and it gets a row only when every step got through. networkAccess() and
 * workerTransfers() decide how queries are fetched and whether pictures come one at a time or
 * through a multi-transfer set.
 */
#include "copy/item_pipeline.h"

#include <utility>

#include "copy/failure_text.h"
#include "copy/item_record.h"
#include "copy/package_layout.h"
#include "net/multi_transfer_set.h"
#include "net/sequential_transfer_set.h"
#include "text/code_page.h"
#include "xml/xml_document.h"

namespace tessaly {

namespace {

struct Texts {
  std::string worker = utf8ToGbk("线程：");
  std::string tryNextSet = utf8ToGbk("  通过当前App参数调用'淘宝官方接口'失败！正在尝试下一组App");
  std::string allSetsFailed =
      utf8ToGbk(" ####################淘宝接口忙,请点'暂停'按钮，停五分钟后点'继续'按钮接着处理");
  std::string readingBasics = utf8ToGbk("  开始获取 第：");
  std::string basicsRead = utf8ToGbk("  获取成功 第：");
  std::string basicsItem = utf8ToGbk(" 个宝贝   基本信息！");
  std::string readingDesc = utf8ToGbk("  开始获取 第：");
  std::string descRead = utf8ToGbk("  成功获取 第：");
  std::string descItem = utf8ToGbk("  个宝贝   描述信息！");
  std::string rowAt = utf8ToGbk("  第：");
  std::string notAnItemId = utf8ToGbk(" 个宝贝的ID不是数字，不查询，已跳过：");
  std::string valueRefused = utf8ToGbk(" 个宝贝无法写入数据包：");
  std::string notRead = utf8ToGbk(" 个宝贝读取失败：");
};

// A function-local static, so the GBK conversions run once, on first use.
const Texts& texts() {
  static const Texts instance;
  return instance;
}

}  // namespace

PipelineNetwork networkAccess() {
  PipelineNetwork network;
  network.fetch = networkQueryFetch();
  network.pictures = multiTransferSets();
  return network;
}

std::unique_ptr<TransferSet> workerTransfers(const PipelineNetwork& network) {
  // A download set in the network makes every worker fetch pictures one after another; otherwise
  // each worker gets its own set from the pictures factory.
  if (network.download) return std::make_unique<SequentialTransferSet>(network.download);
  return network.pictures();
}

class ItemPipeline::Worker : public ItemWorker {
 public:
  // Each worker owns its query, record and images, and shares only the const pipeline and the
  // scope with other workers.
  Worker(const ItemPipeline& pipeline, int workerNumber, RunScope& scope)
      : m_pipeline(pipeline),
        m_scope(scope),
        m_workerText(texts().worker + std::to_string(workerNumber)),
        m_query(pipeline.m_credentials, pipeline.m_hosts.gateway, pipeline.m_clock,
                pipeline.m_network.fetch),
        m_images(scope, pipeline.m_clock, workerTransfers(pipeline.m_network)) {}

  ItemOutcome processItem(const ItemTask& task) override;

 private:
  const ItemPipeline& m_pipeline;
  RunScope& m_scope;
  const std::string m_workerText;
  ItemQuery m_query;
  ItemRecord m_record;
  ItemImages m_images;
};

ItemPipeline::ItemPipeline(CredentialList credentials, PipelineHosts hosts,
                           const CopyOptions& options, const Clock& clock, PipelineNetwork network)
    : m_credentials(std::move(credentials)),
      m_hosts(std::move(hosts)),
      m_options(options),
      m_clock(clock),
      m_network(std::move(network)) {}

std::unique_ptr<ItemWorker> ItemPipeline::beginWorker(int workerNumber, RunScope& scope) {
  return std::make_unique<Worker>(*this, workerNumber, scope);
}

ItemOutcome ItemPipeline::Worker::processItem(const ItemTask& task) {
  const Texts& t = texts();
  const CopyOptions& options = m_pipeline.m_options;
  ItemOutcome outcome;
  outcome.title = task.itemName;
  ItemQueryEvents events;
  // Before each query the worker waits while the run is paused; the other two events log the lines
  // for trying another App set and for every set failing.
  events.mayQuery = [&] { return m_scope.waitWhilePaused(); };
  events.afterFurtherQuery = [&] { m_scope.log(m_workerText + t.tryNextSet); };
  events.afterAllRefused = [&] { m_scope.log(m_workerText + t.allSetsFailed); };
  const Result<void> asked = m_query.ask(task.itemId, events, m_scope.stopToken());
  // After a Stop the outcome has the task's name and nothing else: no failures, no row, no
  // pictures.
  if (m_scope.stopped()) return outcome;
  const std::string rowText = std::to_string(task.row) + "/" + std::to_string(task.totalRows);
  // An ID that is not a number ends the item at once, with one log line and none of the steps
  // below.
  if (!asked && asked.failure().kind == FailureKind::notAnItemId) {
    m_scope.log(m_workerText + t.rowAt + rowText + t.notAnItemId + task.itemId);
    outcome.failures.push_back(asked.failure());
    return outcome;
  }
  // An item that was not answered still goes through the steps below (and
  // their log lines); its empty record gives no row.
  if (!asked) {
    outcome.failures.push_back(asked.failure());
    m_scope.log(m_workerText + t.rowAt + rowText + t.notRead +
                chineseFailureText(outcome.failures.back()));
  }
  const XmlDocument& answer = m_query.answer();

  m_scope.log(m_workerText + t.readingBasics + rowText + t.basicsItem);
  fillBasicInformation(m_record, answer, task.itemId, options);
  m_scope.log(m_workerText + t.basicsRead + rowText + t.basicsItem);
  m_scope.log(m_workerText + t.readingDesc + rowText + t.descItem);
  fillDescription(m_record, answer, options);
  m_scope.log(m_workerText + t.descRead + rowText + t.descItem);
  // An unanswered item ends here with its query failure; noTitleFailure is added only when no
  // earlier failure explains the empty title.
  if (m_record.title.empty()) {
    // No row comes of an item without a title, so none of its pictures is
    // fetched: they would be left in the package with nothing naming them.
    if (outcome.failures.empty()) outcome.failures.push_back(noTitleFailure());
    return outcome;
  }
  outcome.title = m_record.title;
  const PackageLayout& layout = packageLayout(task.packageFormat);
  // Values that fit no column fail the item before its pictures are
  // fetched for nothing; the row is made again once they are in.
  const auto refusedValues = [&](PackageRow& row) {
    // Record problems go ahead of the layout's, and each one becomes its own log line and
    // valueRefused failure.
    row.problems.insert(row.problems.begin(), m_record.problems.begin(), m_record.problems.end());
    for (const std::string& problem : row.problems) {
      m_scope.log(m_workerText + t.rowAt + rowText + t.valueRefused + problem);
      outcome.failures.push_back({FailureKind::valueRefused, {}, problem});
    }
    return !row.problems.empty();
  };
  PackageRow early = layout.row(m_record, m_pipeline.m_hosts.mall);
  if (refusedValues(early)) return outcome;

  const std::filesystem::path& folder = task.packageFolder;
  const PictureItem item{m_record.title, m_record.num_id};
  const PictureStep step{task.workerNumber, task.row, task.totalRows};
  std::optional<DescriptionPictureOptions> description;
  if (options.downloadDescPictures()) {
    description =
        DescriptionPictureOptions{options.taobaoPicturesOnly(), options.pictureFailureMode()};
  }
  // desc and picture are rewritten in place: description addresses point at stored files, and the
  // picture text lists the .tbi entries.
  const bool picturesStored = m_images.allPictures(m_record.desc, m_record.picture, item, answer,
                                                   task.packageFormat, folder, step, description);
  // Failures and written paths are taken even after a Stop, so none of them carry over to the next
  // item.
  for (const PictureFailure& failure : m_images.takeFailures()) {
    outcome.failures.push_back(pictureFailure(failure));
  }
  outcome.pictures = m_images.takeWrittenPictures();
  // After a Stop no row is built.
  if (!picturesStored) return outcome;
  // Built again because the pictures changed desc and picture; a value refused only now still
  // fails the item, which then has no row.
  PackageRow row = layout.row(m_record, m_pipeline.m_hosts.mall);
  if (!refusedValues(row)) outcome.row = std::move(row.text);
  return outcome;
}

}  // namespace tessaly
