#pragma once

#include "link/PageServerLink.h"

#include <QWidget>

class QPushButton;

namespace vakto {

// The connection button on its coloured panel: red disconnected, amber while logging in, green
// connected. The button's hint says what the link is doing; a click is the window's to handle.
class ConnectionIndicator : public QWidget {
    Q_OBJECT

public:
    explicit ConnectionIndicator(QWidget* parent = nullptr);

    void ShowState(LinkState state);
    void ShowLinkHint(const QString& hint);
    QPushButton* Button() const { return button_; }

signals:
    void Clicked();

private:
    QPushButton* button_ = nullptr;
};

}  // namespace vakto
