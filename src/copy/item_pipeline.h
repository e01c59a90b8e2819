#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "api/credential_list.h"
#include "api/item_query.h"
#include "copy/copy_options.h"
#include "copy/item_images.h"
#include "copy/item_step.h"
#include "text/clock.h"

namespace tessaly {

// The ways the pipeline reaches the network; tests put fakes here.
struct PipelineNetwork {
  // The API query.
  QueryFetch fetch;
  // The transfer set of each worker, which fetches an item's pictures at
  // the same time.
  TransferSetFactory pictures;
  // When set, pictures are fetched one after the other through this
  // download instead (fakes, and wrappers that swap addresses or limits).
  PictureDownload download;
};

// fetchResult() and a MultiTransferSet per worker of the network layer.
PipelineNetwork networkAccess();

// The transfer set a worker of `network` uses.
std::unique_ptr<TransferSet> workerTransfers(const PipelineNetwork& network);

// Where the pipeline sends its queries and what it writes into the rows.
struct PipelineHosts {
  std::string gateway;  // REST gateway host, with an optional port
  std::string mall;     // mall item-detail host of the format 4 item link
};

// The system's item step: for each row it queries the item with the
// worker's current credential set (moving on to the next set while the
// gateway refuses), fills the item record, stores the pictures and returns
// the package row when the item has a title. Every query and download waits
// while the run is paused; after a Stop the item is abandoned.
class ItemPipeline : public ItemStep {
 public:
  ItemPipeline(CredentialList credentials, PipelineHosts hosts, const CopyOptions& options,
               const Clock& clock, PipelineNetwork network);

  std::unique_ptr<ItemWorker> beginWorker(int workerNumber, RunScope& scope) override;

 private:
  class Worker;

  const CredentialList m_credentials;
  const PipelineHosts m_hosts;
  const CopyOptions& m_options;
  const Clock& m_clock;
  const PipelineNetwork m_network;
};

}  // namespace tessaly
