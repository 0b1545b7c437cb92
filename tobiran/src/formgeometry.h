#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

namespace tobiran {

// Layout sizes are in twips: 15 twips to one logical pixel.
int twips(int value);
QRect twipsRect(int left, int top, int width, int height);

// Gives a top-level form its outer size in twips (frame included) and centres it on its screen.
// Until the window system reports a frame the client area takes the whole outer size; on the
// first showing the frame is taken off again. A frame never hides a control: the client area
// keeps room for every control plus a small margin.
class OuterGeometry : public QObject {
public:
    OuterGeometry(QWidget *form, QSize outerTwips);
    void apply();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_form;
    QSize m_outer;
    bool m_shown = false;
};

} // namespace tobiran
