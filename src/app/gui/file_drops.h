#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

class QMimeData;
class QWidget;

namespace yov {

// The file that dragged data carries, when it can be taken: its first URL, if that is a local
// file (no folder, nothing that is gone); else the empty text.
QString dropped_file(const QMimeData& data);

// Files dropped onto a window for its two file cards: dropped onto the stock card a file is the
// stock file, anywhere else the main file. While such a file is dragged over the window the card
// it would go to is highlighted. Nothing is taken while refused() says so (during a run). The
// object filters the window's events and lives as long as the window.
class FileDrops final : public QObject {
  public:
    enum class Card { main, stock };

    FileDrops(QWidget& window, QWidget& main_card, QWidget& stock_card,
              std::function<bool()> refused,
              std::function<void(Card card, const QString& path)> take);

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Card card_at(QPoint window_pos) const;
    // Highlights the card, or none.
    void highlight(std::optional<Card> card);

    QWidget& window_;
    QWidget& stock_card_;
    QWidget* main_highlight_;
    QWidget* stock_highlight_;
    std::function<bool()> refused_;
    std::function<void(Card, const QString&)> take_;
};

}  // namespace yov
