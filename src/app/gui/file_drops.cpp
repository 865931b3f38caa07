/*
 * Turns the drag and drop events of a window into a file path and a target card for the take
 * callback. The event filter applies the same tests to each drag step and again to the drop, so a
 * run that starts or a file that vanishes in between still counts. One hit test picks both the
 * highlighted card and the card that gets the file.
 */
#include "file_drops.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <QWidget>

#include "window_parts.h"

namespace yov {

namespace {

// A frame drawn over a card, with a light tint of its color inside: it lets the pointer and
// the drop through to the window.
class DropHighlight final : public QWidget {
  public:
    // In pixels; paintEvent derives its inset from it.
    static constexpr int border_width = 3;

    explicit DropHighlight(QWidget& card) : QWidget(&card) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // A child that is not hidden explicitly would appear together with its card.
        hide();
    }

    // Takes the card's present size each time, since no layout resizes the frame, and raises it
    // above the card's other children.
    void cover() {
        setGeometry(parentWidget()->rect());
        raise();
        show();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor tint(color("success"));
        tint.setAlpha(24);
        painter.fillRect(rect(), tint);
        QPen pen(QColor(color("success")), border_width);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        // The pen is centred on the line, so the rectangle moves in by half its width. On a 100 by
        // 60 card the inset is 1 and the rectangle 97 by 57, which with the 3 pixel pen fills
        // exactly 100 by 60.
        const int inset = border_width / 2;
        painter.drawRect(rect().adjusted(inset, inset, -inset - 1, -inset - 1));
    }
};

// A drop copies: offered a move, the source would delete its file once it is dropped.
bool accept_as_copy(QDropEvent& event) {
    // Copy is preferred to link; a source that offers neither is refused.
    for (Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (event.possibleActions() & action) {
            event.setDropAction(action);
            event.accept();
            return true;
        }
    }
    event.ignore();
    return false;
}

}  // namespace

QString dropped_file(const QMimeData& data) {
    const QList<QUrl> urls = data.urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return {};
    const QString path = urls.first().toLocalFile();
    // False for a folder and for a path that no longer exists.
    return QFileInfo(path).isFile() ? path : QString();
}

// Both cards must lie inside the window, and each owns its highlight.
FileDrops::FileDrops(QWidget& window, QWidget& main_card, QWidget& stock_card,
                     std::function<bool()> refused,
                     std::function<void(Card card, const QString& path)> take)
    : QObject(&window),
      window_(window),
      stock_card_(stock_card),
      main_highlight_(new DropHighlight(main_card)),
      stock_highlight_(new DropHighlight(stock_card)),
      refused_(std::move(refused)),
      take_(std::move(take)) {
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

bool FileDrops::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_)
        return false;
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // A drag enter event is a kind of drag move event, so one cast serves both.
            auto& drag = static_cast<QDragMoveEvent&>(*event);
            // accept_as_copy comes last because it changes the event.
            const bool takes = !refused_() && drag.mimeData() != nullptr &&
                               !dropped_file(*drag.mimeData()).isEmpty() && accept_as_copy(drag);
            if (!takes)
                drag.ignore();
            highlight(takes ? std::optional(card_at(drag.position().toPoint())) : std::nullopt);
            return true;
        }
        case QEvent::DragLeave:
            highlight(std::nullopt);
            return true;
        case QEvent::Drop: {
            auto& drop = static_cast<QDropEvent&>(*event);
            // No leave event follows a drop, so the highlight goes here, before take_ runs.
            highlight(std::nullopt);
            const QString path =
                drop.mimeData() != nullptr ? dropped_file(*drop.mimeData()) : QString();
            if (refused_() || path.isEmpty() || !accept_as_copy(drop)) {
                drop.ignore();
                return true;
            }
            take_(card_at(drop.position().toPoint()), path);
            return true;
        }
        default:
            return false;
    }
}

FileDrops::Card FileDrops::card_at(QPoint window_pos) const {
    // The card may be nested, so its corner is mapped to window coordinates, the ones the event
    // positions use.
    const QRect stock(stock_card_.mapTo(&window_, QPoint(0, 0)), stock_card_.size());
    return stock.contains(window_pos) ? Card::stock : Card::main;
}

void FileDrops::highlight(std::optional<Card> card) {
    for (auto [which, widget] :
         {std::pair{Card::main, main_highlight_}, std::pair{Card::stock, stock_highlight_}}) {
        // The constructor puts nothing but DropHighlight objects in these two fields.
        auto* frame = static_cast<DropHighlight*>(widget);
        if (card == which)
            frame->cover();
        else
            frame->hide();
    }
}

}  // namespace yov
