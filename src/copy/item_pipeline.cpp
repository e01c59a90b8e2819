#include "copy/item_pipeline.h"

#include <utility>

#include "api/error_answer.h"
#include "api/rest_address.h"
#include "copy/item_record.h"
#include "copy/package_layout.h"
#include "net/download.h"
#include "net/web_client.h"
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
};

const Texts& texts() {
  static const Texts instance;
  return instance;
}

std::string number(int value) { return std::to_string(value); }

}  // namespace

PipelineNetwork networkAccess() {
  PipelineNetwork network;
  network.fetch = [](const std::string& address, std::stop_token stop) {
    return fetch(address, RequestOptions{}, stop);
  };
  network.download = networkPictureDownload();
  return network;
}

class ItemPipeline::Worker : public ItemWorker {
 public:
  Worker(const ItemPipeline& pipeline, int workerNumber, RunScope& scope)
      : m_pipeline(pipeline),
        m_scope(scope),
        m_workerText(texts().worker + number(workerNumber)),
        m_cursor(pipeline.m_credentials),
        m_images(scope, pipeline.m_clock, pipeline.m_network.download) {}

  std::optional<std::string> processItem(const ItemTask& task) override;

 private:
  bool query(const std::string& itemId, const CredentialSet& set);

  const ItemPipeline& m_pipeline;
  RunScope& m_scope;
  const std::string m_workerText;
  CredentialCursor m_cursor;
  XmlDocument m_answer;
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

// Loads the answer of one query into the worker's document and says whether
// the gateway refused the set. A stopped run sends nothing and loads an
// empty answer.
bool ItemPipeline::Worker::query(const std::string& itemId, const CredentialSet& set) {
  std::string bytes;
  if (m_scope.waitWhilePaused()) {
    const std::string address = buildItemGetAddress(itemId, set.appKey, set.appSecret,
                                                    m_pipeline.m_hosts.gateway, m_pipeline.m_clock);
    bytes = m_pipeline.m_network.fetch(address, m_scope.stopToken());
  }
  // The answer is taken as text: it ends at its first zero byte.
  const std::size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  m_answer.loadBytes(bytes);
  return isErrorAnswer(m_answer);
}

std::optional<std::string> ItemPipeline::Worker::processItem(const ItemTask& task) {
  const Texts& t = texts();
  const CopyOptions& options = m_pipeline.m_options;
  if (m_pipeline.m_credentials.empty()) {
    m_answer.loadBytes("");
  } else {
    CredentialRotation rotation;
    rotation.queryRefused = [&](const CredentialSet& set) { return query(task.itemId, set); };
    rotation.afterFurtherQuery = [&] { m_scope.log(m_workerText + t.tryNextSet); };
    rotation.afterAllRefused = [&] { m_scope.log(m_workerText + t.allSetsFailed); };
    queryWithRotation(m_cursor, rotation);
  }
  if (m_scope.stopped()) return std::nullopt;

  const std::string rowText = number(task.row) + "/" + number(task.totalRows);
  m_scope.log(m_workerText + t.readingBasics + rowText + t.basicsItem);
  fillBasicInformation(m_record, m_answer, task.itemId, options, task.packageFormat);
  m_scope.log(m_workerText + t.basicsRead + rowText + t.basicsItem);
  m_scope.log(m_workerText + t.readingDesc + rowText + t.descItem);
  fillDescription(m_record, m_answer, options);
  m_scope.log(m_workerText + t.descRead + rowText + t.descItem);

  const std::filesystem::path folder = packageFolder(options.savePath());
  const PictureItem item{m_record.title, m_record.num_id};
  const PictureStep step{task.workerNumber, task.row, task.totalRows};
  if (options.downloadDescPictures() &&
      !m_images.descriptionPictures(m_record.desc, item, folder, step, options.taobaoPicturesOnly(),
                                    options.pictureFailureMode())) {
    return std::nullopt;
  }
  if (!m_images.mainPictures(m_record.picture, item, m_answer, task.packageFormat, folder, step) ||
      !m_images.propertyPictures(m_record.picture, item, m_answer, task.packageFormat, folder,
                                 step)) {
    return std::nullopt;
  }
  if (m_record.title.empty()) return std::nullopt;
  return packageLayout(task.packageFormat).row(m_record, m_pipeline.m_hosts.mall);
}

}  // namespace tessaly
