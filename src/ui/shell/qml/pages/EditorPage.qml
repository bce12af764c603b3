import QtQuick
import JX

// The editor page: built anew on every entry into the editor (and on every
// re-entry), so no transient state of one editor visit reaches the next. It
// passes the view models on, unchanged, to the editor's root layout and
// turns that layout's request for a full-window preview into navigation.
Item {
    id: root

    required property ShellViewModel shellVM
    required property var homeVM
    required property var editorVM
    required property var previewVM
    required property var timelineVM
    required property var clipListModel
    required property var musicListModel
    required property var photoListModel
    required property var resourceVM
    required property var toolbarVM
    required property var controlBarVM
    required property var inspectorVM
    required property var fadePanelVM
    required property var recordPanelVM
    required property var transitionPanelVM
    required property var autoCaptionVM
    required property var trimPanelVM
    required property var replaceTrimVM
    required property var fxPanelVM
    required property var zoomPanelVM
    required property var cutoutPanelVM
    required property var elementColorPanelVM
    required property var cropVM
    required property QtObject editorBridge
    required property var asyncTaskListModel

    // The root layout raises this from the preview's expand button and when a
    // library item is opened for full-window preview.
    function requestExpand() {
        root.shellVM.navigateTo("expandPreview")
    }

    Component {
        id: trimSheet
        TrimPanel {
            vm: root.trimPanelVM
        }
    }

    EditorRoot {
        id: editorRoot
        objectName: "editorRoot"
        anchors.fill: parent
        homeVM: root.homeVM
        editorVM: root.editorVM
        previewVM: root.previewVM
        timelineVM: root.timelineVM
        clipListModel: root.clipListModel
        musicListModel: root.musicListModel
        photoListModel: root.photoListModel
        resourceVM: root.resourceVM
        toolbarVM: root.toolbarVM
        controlBarVM: root.controlBarVM
        inspectorVM: root.inspectorVM
        fadePanelVM: root.fadePanelVM
        recordPanelVM: root.recordPanelVM
        transitionPanelVM: root.transitionPanelVM
        fxPanelVM: root.fxPanelVM
        cutoutPanelVM: root.cutoutPanelVM
        zoomPanelVM: root.zoomPanelVM
        elementColorPanelVM: root.elementColorPanelVM
        autoCaptionVM: root.autoCaptionVM
        trimPanelVM: root.trimPanelVM
        replaceTrimVM: root.replaceTrimVM
        cropVM: root.cropVM
        editorBridge: root.editorBridge
        asyncTaskListModel: root.asyncTaskListModel
        onExpandRequested: root.requestExpand()
        // The composed frame of the open project.
        previewDelegate: Component {
            PreviewView {
                objectName: "editorPreview"
                previewVM: root.previewVM
                controlBarVM: root.controlBarVM
                inspectorVM: root.inspectorVM
                editorVM: root.editorVM
                clipListModel: root.clipListModel
                replaceTrimVM: root.replaceTrimVM
                // The library tabs' view models, for title-template and sticker tile drops.
                textVM: root.resourceVM && root.resourceVM.textVM ? root.resourceVM.textVM : null
                elementsVM: root.resourceVM && root.resourceVM.elementsVM ? root.resourceVM.elementsVM : null
                // A click on the selected text opens it in the text panel.
                onEditTextRequested: EditorSession.requestEditText(EditorSession.selectedClipId)
            }
        }
        // The inspector rail's panels: the text style panel opens while a text
        // is edited, the zoom panel from the property toolbar.
        railPanels: [
            RailPanel {
                panelId: "textInput"
                sourceComponent: Component {
                    TextStylePanel {
                        objectName: "editorTextStylePanel"
                        vm: root.inspectorVM
                    }
                }
            },
            RailPanel {
                panelId: "zoom"
                sourceComponent: Component {
                    ZoomPanel {}
                }
            }
        ]
        // The fade sheet, opened from the clip toolbar's Fade cell.
        fadeSheetDelegate: Component {
            FadePanel {
                vm: root.fadePanelVM
            }
        }
        // The trim sheet, opened from the clip toolbar's Trim cell and Ctrl+T;
        // it needs its view model, so a page without one mounts none.
        trimSheetDelegate: root.trimPanelVM ? trimSheet : null
        // The transition sheet, opened from the timeline's junction, head
        // and tail buttons.
        transitionSheetDelegate: Component {
            TransitionPanel {
                vm: root.transitionPanelVM
            }
        }
        // The FX sheet, opened from the clip toolbar's FX button and Ctrl+F.
        fxSheetDelegate: Component {
            FxPanel {}
        }
        // The video cutout sheet, opened from the clip toolbar.
        cutoutSheetDelegate: Component {
            CutoutSheet {}
        }
        // The sticker colour sheet, opened from the clip toolbar's swatches.
        elementColorSheetDelegate: Component {
            ElementColorSheet {}
        }
        // The export request (the title bar's Export command, Ctrl+E) passes
        // the root layout's guard, which pauses playback, then opens this.
        exportDialogDelegate: Component {
            ExportDialog {
                objectName: "exportDialogView"
                previewVM: root.previewVM
            }
        }
        // The voice-over sheet; its host hands it the record panel's view model.
        recordSheetDelegate: Component {
            RecordPanel {}
        }
        // The clip toolbar under the timeline; the root layout routes its
        // buttons to the view models and the session.
        clipToolbarDelegate: Component {
            EditorClipToolbar {
                inspectorVM: root.inspectorVM
                toolbarVM: root.toolbarVM
                elementColorPanelVM: root.elementColorPanelVM
            }
        }
        // The timeline area: the view with its transport bar, hosted by the
        // root layout's timeline column.
        timelineDelegate: Component {
            TimelineView {
                objectName: "timelineView"
                editorVM: root.editorVM
                timelineVM: root.timelineVM
                controlBarVM: root.controlBarVM
                toolbarVM: root.toolbarVM
                clipListModel: root.clipListModel
                photoListModel: root.photoListModel
                musicListModel: root.musicListModel
                replaceTrimVM: root.replaceTrimVM
                suppressMaskKeyframeButton: editorRoot.mosaicPanelOwnsTransport
                sessionPlayheadMs: root.controlBarVM ? root.controlBarVM.projectPlayheadMs : 0
            }
        }
    }
}
