/*
 * Fills one card from an NFT record and hands taps to the action given with it. SetData may be
 * called again on the same card and then replaces its texts, listener and action. Scores are
 * looked up by mint, and the lookup also serves the context menu.
 */
#include "shell/NftItemView.h"

#include "engine/GameObject.h"
#include "engine/TextLayout.h"
#include "engine/Widgets.h"
#include "highscore/HighscoreService.h"
#include "nft/NftService.h"
#include "services/ServiceFactory.h"

namespace vantry {

// The pointer must not be null, as the record is read without a test; the widgets are optional.
void NftItemView::SetData(std::shared_ptr<VantryNft> nft, ClickAction onButtonClicked) {
  CurrentNft = nft;
  if (Icon) {
    Icon->Object().SetActive(false);
    // In an inactive hierarchy the icon stays off until SetData is called again.
    if (Object().ActiveInHierarchy()) {
      Icon->Object().SetActive(true);
      const auto& image = nft->MetaplexData.nftImage;
      Icon->texture = image && image->file ? image->file : Placeholder;
    }
  }
  auto nfts = ServiceFactory::Instance().Resolve<NftService>();
  if (SelectionMarker) SelectionMarker->SetActive(nfts && nfts->IsNftSelected(*nft));
  const auto& data = nft->MetaplexData.data;
  // One line: a long name is cut with "…" rather than running into the description.
  if (Headline)
    Headline->text =
        engine::TextLayout::Elide(data.name, Headline->fontSize, Headline->bold, Headline->Object().transform.size.x);
  if (Description) Description->text = data.json ? data.json->description : "";
  if (PowerLevel) PowerLevel->text = ScoreText(*nft);
  if (Button) {
    // Without this, a card filled twice would run its action twice per tap.
    Button->RemoveAllListeners();
    Button->AddListener([this] { OnButtonClicked(); });
  }
  onButtonClickedAction = std::move(onButtonClicked);
  // Moved last, because the lines above still read the record through this pointer.
  currentVantryNft = std::move(nft);
}

void NftItemView::OnButtonClicked() {
  if (onButtonClickedAction) onButtonClickedAction(*this);
}

// Null means either no highscore service or no entry for this mint; ScoreText shows both as
// "Loading".
const HighscoreEntry* NftItemView::EntryOf(const VantryNft& nft) {
  auto highscores = ServiceFactory::Instance().Resolve<HighscoreService>(true);
  return highscores ? highscores->GetHighscoreForPubkey(nft.MetaplexData.mint) : nullptr;
}

std::string NftItemView::ScoreText(const VantryNft& nft) {
  const HighscoreEntry* entry = EntryOf(nft);
  return entry ? "Score: " + std::to_string(entry->Highscore) : "Loading";
}

}  // namespace vantry
