import { describe, expect, it } from 'vitest';
import { drawNodeHover, drawNodeLabel, type LabelContext } from './graphLabels';

/** A 2D context that writes down what was drawn, with the style in force at each draw. */
function recordingContext() {
  const calls: string[] = [];
  const style = {
    font: '',
    textAlign: 'start',
    textBaseline: 'alphabetic',
    globalAlpha: 1,
    lineWidth: 1,
    lineJoin: 'miter',
    strokeStyle: '',
    fillStyle: '',
  };
  const saved: (typeof style)[] = [];
  const context = {
    ...style,
    save() {
      saved.push({ ...pick(this) });
    },
    restore() {
      Object.assign(this, saved.pop());
    },
    strokeText(text: string, x: number, y: number) {
      const s = pick(this);
      calls.push(
        `stroke ${text} ${x},${y} ${s.font} ${s.textAlign}/${s.textBaseline} w${s.lineWidth} ${s.lineJoin} ${s.strokeStyle} a${s.globalAlpha}`,
      );
    },
    fillText(text: string, x: number, y: number) {
      const s = pick(this);
      calls.push(`fill ${text} ${x},${y} ${s.fillStyle} a${s.globalAlpha}`);
    },
    beginPath() {},
    closePath() {},
    arc(x: number, y: number, radius: number) {
      calls.push(`arc ${x},${y} r${radius}`);
    },
    fill() {
      const s = pick(this);
      calls.push(`disc ${s.fillStyle} a${s.globalAlpha}`);
    },
  };
  function pick(c: typeof style): typeof style {
    const { font, textAlign, textBaseline, globalAlpha, lineWidth, lineJoin, strokeStyle, fillStyle } = c;
    return { font, textAlign, textBaseline, globalAlpha, lineWidth, lineJoin, strokeStyle, fillStyle };
  }
  return { context: context as unknown as LabelContext, calls };
}

const node = { x: 100, y: 50, size: 12, color: '#527eb8', label: 'Garden' };

describe('drawNodeLabel', () => {
  it('strokes a round-joined halo and then fills the ink, centred 7 pixels under the node', () => {
    const { context, calls } = recordingContext();
    drawNodeLabel(context, node, { ink: '#263449', halo: '#f5f7fa' });
    expect(calls).toEqual([
      'stroke Garden 100,69 400 13px Manrope Variable, sans-serif center/top w3 round #f5f7fa a1',
      'fill Garden 100,69 #263449 a1',
    ]);
  });

  it('uses weight 600 for the highlighted node, the override opacity, and the default colours', () => {
    const { context, calls } = recordingContext();
    drawNodeLabel(context, { ...node, labelBold: true, labelOpacity: 0.06 });
    expect(calls).toEqual([
      'stroke Garden 100,69 600 13px Manrope Variable, sans-serif center/top w3 round #0e0b12 a0.06',
      'fill Garden 100,69 #f6f4fa a0.06',
    ]);
  });

  it.each([[null], [''], [undefined]])('draws nothing for the label %j', (label) => {
    const { context, calls } = recordingContext();
    drawNodeLabel(context, { ...node, label });
    expect(calls).toEqual([]);
  });
});

describe('drawNodeHover', () => {
  it('fills a disc of radius size + 4 in the node colour at 0.16, then draws the label at full opacity', () => {
    const { context, calls } = recordingContext();
    drawNodeHover(context, node, { ink: '#263449', halo: '#f5f7fa' });
    expect(calls).toEqual([
      'arc 100,50 r16',
      'disc #527eb8 a0.16',
      'stroke Garden 100,69 400 13px Manrope Variable, sans-serif center/top w3 round #f5f7fa a1',
      'fill Garden 100,69 #263449 a1',
    ]);
  });
});
