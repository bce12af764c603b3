import QtQuick
import JX

// One row of a settings form: label (and optional subtitle) on the left, the
// control declared inside the row on the right edge.
Item {
    id: row

    required property string label
    property string subtitle: ""
    default property alias controlContent: controlSlot.data

    implicitWidth: 708
    implicitHeight: 50

    Column {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Text {
            text: row.label
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 15
        }

        Text {
            text: row.subtitle
            visible: row.subtitle.length > 0
            color: Theme.homeTextSubtle
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
    }

    Item {
        id: controlSlot
        objectName: "controlSlot"

        // The widest child, not childrenRect: right-anchored children would
        // feed their own position back into the slot's width.
        function widestChild() {
            let w = 0
            for (let i = 0; i < children.length; ++i)
                w = Math.max(w, children[i].width)
            return w
        }

        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        implicitHeight: row.height
        width: widestChild()
    }
}
