#pragma once

#include <QLabel>
#include <QString>

namespace yov {

// A file name label: a name too long for its width is shortened in the middle with "…", so
// that the start and the extension stay; the label's tooltip then gives the whole path.
class FileNameLabel final : public QLabel {
  public:
    // The label's inner space on the left and on the right, as its style sets it.
    static constexpr int pad_x = 15;

    explicit FileNameLabel(QWidget* parent);
    // Shows name, shortened to the label's width, with tooltip (empty for none).
    void show_name(const QString& name, const QString& tooltip);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void elide();
    QString name_;
};

}  // namespace yov
