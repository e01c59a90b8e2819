// One item answer of the open platform (UTF-8, ~30 KB: a 20 KB description,
// 3 SKUs, 5 main and 2 property pictures), loaded and asked the paths the
// item record and the picture steps read: XmlDocument (UTF-8 to GBK
// conversion included) against pugixml parsing the same bytes and walking
// the same paths. Prints ours/pugixml at the end of the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "support/ratio_report.h"
#include "text/code_page.h"
#include "xml/xml_document.h"

namespace tessaly::bench {
namespace {

const std::string& answer() {
  static const std::string bytes = [] {
    std::ifstream in(TESSALY_XML_BENCH_ANSWER, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

struct Query {
  std::string path;
  bool count;  // child count instead of text
};

// The reads of one item, in the order the copy engine makes them.
std::vector<Query> itemQueries() {
  std::vector<Query> queries{{"@1/msg", false}};
  const std::string item = "item_get_response/item/";
  for (const char* field :
       {"title", "cid", "seller_cids", "location/state", "location/city", "price", "num",
        "valid_thru", "freight_payer", "ems_fee", "express_fee", "post_fee", "list_time", "props",
        "modified", "approve_status", "has_warranty"}) {
    queries.push_back({item + field, false});
  }
  queries.push_back({item + "skus", true});
  for (int k = 1; k <= 3; ++k) {
    for (const char* field : {"price", "quantity", "outer_id", "properties"}) {
      queries.push_back({item + "skus/@" + std::to_string(k) + "/" + field, false});
    }
  }
  for (const char* field : {"input_pids", "input_str", "outer_id", "property_alias", "desc"}) {
    queries.push_back({item + field, false});
  }
  queries.push_back({item + "item_imgs", true});
  for (int k = 1; k <= 5; ++k)
    queries.push_back({item + "item_imgs/@" + std::to_string(k) + "/url", false});
  queries.push_back({item + "prop_imgs", true});
  for (int k = 1; k <= 2; ++k) {
    queries.push_back({item + "prop_imgs/@" + std::to_string(k) + "/properties", false});
    queries.push_back({item + "prop_imgs/@" + std::to_string(k) + "/url", false});
  }
  return queries;
}

const std::vector<Query>& queries() {
  static const std::vector<Query> all = itemQueries();
  return all;
}

// --- ours --------------------------------------------------------------------

void runOurs(XmlDocument& document, std::vector<std::string>& out) {
  document.loadBytes(answer());
  for (const Query& query : queries()) {
    out.push_back(query.count ? std::to_string(document.childCount(query.path))
                              : document.text(query.path));
  }
}

// --- pugixml -------------------------------------------------------------------

// The same path steps over pugixml: a name is the first child element of
// that name, "@k" the k-th child element, "@1" first the document element.
pugi::xml_node findPugi(const pugi::xml_document& document, std::string_view path) {
  pugi::xml_node current;
  bool first = true;
  std::size_t start = 0;
  while (start < path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::string step(path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (step.size() > 1 && step[0] == '@') {
      const int k = std::stoi(step.substr(1));
      if (first) {
        current = k == 1 ? document.document_element() : pugi::xml_node();
      } else {
        pugi::xml_node child = current.first_child();
        for (int i = 1; child && (i < k || child.type() != pugi::node_element);
             child = child.next_sibling()) {
          if (child.type() == pugi::node_element) ++i;
        }
        current = child;
      }
    } else {
      current = first ? (document.document_element().name() == step ? document.document_element()
                                                                    : pugi::xml_node())
                      : current.child(step.c_str());
    }
    if (!current) return {};
    first = false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return current;
}

std::size_t elementChildren(pugi::xml_node node) {
  std::size_t count = 0;
  for (pugi::xml_node child : node.children()) count += child.type() == pugi::node_element;
  return count;
}

void runPugi(pugi::xml_document& document, unsigned flags, std::vector<std::string>& out) {
  document.load_buffer(answer().data(), answer().size(), flags);
  for (const Query& query : queries()) {
    const pugi::xml_node node = findPugi(document, query.path);
    out.push_back(query.count ? std::to_string(elementChildren(node))
                              : std::string(node.child_value()));
  }
}

// Our texts keep entities as written; pugixml without escape decoding does
// the same work, with it a little more.
constexpr unsigned kPugiSameTexts = pugi::parse_default & ~pugi::parse_escapes;

// --- benchmarks ----------------------------------------------------------------

void benchOurs(benchmark::State& state) {
  XmlDocument document;
  std::vector<std::string> out;
  for (auto _ : state) {
    out.clear();
    runOurs(document, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer().size()));
}

void benchPugi(benchmark::State& state, unsigned flags) {
  pugi::xml_document document;
  std::vector<std::string> out;
  for (auto _ : state) {
    out.clear();
    runPugi(document, flags, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer().size()));
}

// Both sides must give the same answers, or the comparison means nothing.
bool sameResults() {
  XmlDocument document;
  pugi::xml_document pugiDocument;
  std::vector<std::string> ours;
  std::vector<std::string> theirs;
  runOurs(document, ours);
  runPugi(pugiDocument, kPugiSameTexts, theirs);
  bool same = ours.size() == theirs.size();
  std::size_t filled = 0;
  for (std::size_t i = 0; same && i < ours.size(); ++i) {
    if (gbkToUtf8(ours[i]) != theirs[i]) {
      std::printf("differs at %s\n", queries()[i].path.c_str());
      same = false;
    }
    filled += !ours[i].empty();
  }
  std::printf("%zu queries, %zu with an answer; description %zu bytes GBK\n", ours.size(), filled,
              document.text("item_get_response/item/desc").size());
  return same && filled > 0;
}

}  // namespace
}  // namespace tessaly::bench

int main(int argc, char** argv) {
  using namespace tessaly::bench;
  std::printf("answer: %zu bytes UTF-8\n", answer().size());
  if (answer().empty() || !sameResults()) {
    std::printf("answers differ from pugixml; no timing\n");
    return 1;
  }
  benchmark::RegisterBenchmark("ours", benchOurs)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("pugixml", benchPugi, kPugiSameTexts)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("pugixml_decoding_entities", benchPugi, pugi::parse_default)
      ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios(
      "ours / pugixml (target at most 3)",
      {{"against pugixml", "ours", "pugixml"},
       {"against pugixml decoding entities", "ours", "pugixml_decoding_entities"}});
  benchmark::Shutdown();
  return 0;
}
