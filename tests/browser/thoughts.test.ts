// The main journey through thoughts in browser mode, from an empty workspace: writing blocks,
// wiki links, rename, tags, explicit links, search, deleting, and an attached picture that
// survives a reload. After each step the files in the browser's storage hold what the screen shows.
import type { Browser, BrowserContext } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, newAppContext, saveScreenshot } from './harness';
import { ShellPage } from './shellPage';
import { ThoughtsPage } from './thoughtsPage';

// A 2×1 PNG: small enough to read at a glance, real enough for the browser to decode.
const tinyPng = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAAEUlEQVR4nGP8z8DwnwEIGGEMAD4ABP9e5jqKAAAAAElFTkSuQmCC',
  'base64',
);

describe('thoughts in browser mode', () => {
  let browser: Browser;
  let context: BrowserContext;
  let shell: ShellPage;
  let app: ThoughtsPage;

  beforeAll(async () => {
    browser = await launchBrowser();
    context = await newAppContext(browser);
    shell = await ShellPage.open(context);
    app = new ThoughtsPage(shell);
  });
  afterAll(async () => {
    await browser?.close();
  });

  it('writes three blocks into a new thought; the first names it', async () => {
    await shell.byId('new-thought').click();
    await app.byId('thought-empty').waitFor();
    expect(await app.title()).toBe('Untitled Thought');

    await app.write('Plan for *Monday* [[Trip]] and more words here');
    await app.write('Second thought with **bold** text');
    // Shift+Enter breaks the line instead of sending.
    await app.byId('composer').fill('Third line one');
    await app.byId('composer').press('Shift+Enter');
    await app.byId('composer').pressSequentially('line two [[Packing]]');
    await app.byId('composer').press('Enter');
    await app.block(2).waitFor();
    await shell.settled();

    expect(await app.title()).toBe('Plan for Monday Trip and more');
    expect(await app.byId('thought-meta').textContent()).toMatch(/^3 blocks · Started \w+ \d+$/);
    expect(await app.blockTexts()).toEqual([
      'Plan for Monday Trip and more words here',
      'Second thought with bold text',
      'Third line one line two Packing',
    ]);
    const file = await app.thoughtFile('Plan for Monday Trip and more');
    expect(file.blocks.map((block) => block.content)).toEqual([
      'Plan for *Monday* [[Trip]] and more words here',
      'Second thought with **bold** text',
      'Third line one\nline two [[Packing]]',
    ]);
    expect(await app.byId('composer').inputValue()).toBe('');
    await saveScreenshot(app.page, 'thoughts-three-blocks');
  });

  it('follows a wiki link to a missing thought and creates it', async () => {
    const link = app.block(0).locator('.wiki-link');
    expect(await link.getAttribute('class')).toBe('wiki-link broken');
    await link.click();
    expect(await app.promptTitle()).toBe('Create “Trip”?');
    await app.answerPrompt();
    await expect.poll(() => app.title()).toBe('Trip');
    expect(await app.byId('backlinks').textContent()).toContain('Plan for Monday Trip and more');
    expect(await app.byId('local-graph-node').getAttribute('aria-label')).toBe(
      'Open Plan for Monday Trip and more',
    );

    await app.openFromList('Plan for Monday Trip and more');
    expect(await app.block(0).locator('.wiki-link').getAttribute('class')).toBe('wiki-link');
    // Following an existing link opens it without asking.
    await app.block(0).locator('.wiki-link').click();
    await expect.poll(() => app.title()).toBe('Trip');
    expect([...(await app.thoughtFiles()).keys()].sort()).toEqual(['Plan for Monday Trip and more', 'Trip']);
  });

  it('renames a thought and its wiki links follow', async () => {
    await app.byId('thought-title').dblclick();
    await app.answerPrompt('Journey');
    await expect.poll(() => app.title()).toBe('Journey');
    await app.openFromList('Plan for Monday Trip and more');
    expect((await app.blockTexts())[0]).toBe('Plan for Monday Journey and more words here');
    expect(await app.block(0).locator('.wiki-link').getAttribute('data-target')).toBe('Journey');
    const file = await app.thoughtFile('Plan for Monday Trip and more');
    expect(file.blocks[0]?.content).toBe('Plan for *Monday* [[Journey]] and more words here');
    expect(await app.block(0).textContent()).toContain('edited');
  });

  it('adds and removes tags', async () => {
    const addTag = app.byId('properties').getByRole('button', { name: 'Add tag' });
    await addTag.click();
    await app.answerPrompt('work');
    await addTag.click();
    await app.answerPrompt('Ideas');
    await addTag.click();
    await app.answerPrompt('Work');
    await expect.poll(() => app.byId('tag-chip').allTextContents()).toEqual(['#Ideas', '#Work']);
    expect((await app.thoughtFile('Plan for Monday Trip and more')).tags).toEqual(['Ideas', 'Work']);

    await app.byId('tag-chip').filter({ hasText: 'Ideas' }).click();
    await shell.settled();
    await expect.poll(() => app.byId('tag-chip').allTextContents()).toEqual(['#Work']);
    expect((await app.thoughtFile('Plan for Monday Trip and more')).tags).toEqual(['Work']);
  });

  it('links and unlinks a thought', async () => {
    const selector = app.page.getByLabel('Link Thought');
    expect(await selector.locator('option').allTextContents()).toEqual(['Choose a Thought...', 'Journey']);
    await selector.selectOption({ label: 'Journey' });
    await shell.settled();
    await expect.poll(() => app.byId('link-list').textContent()).toBe('Journey');
    expect(await selector.locator('option').allTextContents()).toEqual(['Choose a Thought...']);
    const journey = await app.thoughtFile('Journey');
    expect((await app.thoughtFile('Plan for Monday Trip and more')).links).toEqual([journey.id]);

    await app.byId('link-list').getByRole('button', { name: 'Unlink Thought' }).click();
    await shell.settled();
    await app.byId('link-list').waitFor({ state: 'detached' });
    expect((await app.thoughtFile('Plan for Monday Trip and more')).links).toEqual([]);
  });

  it('searches, shows the excerpt, and opens a result', async () => {
    await app.openFromList('Journey');
    const search = app.byId('thought-search');
    await search.fill('PACKING');
    await app.byId('search-results').waitFor();
    const results = app.byId('search-result');
    await expect.poll(() => results.count()).toBe(1);
    // The excerpt reads as the block does on screen, without its markup, the match marked.
    expect(await results.locator('.search-result-snippet').textContent()).toBe(
      'Third line one line two Packing',
    );
    expect(await results.locator('.search-result-snippet mark').textContent()).toBe('Packing');
    await search.fill('nothing like this');
    await expect.poll(() => app.byId('search-results').textContent()).toContain('No thoughts found.');
    await search.fill('   ');
    await expect.poll(() => results.count()).toBe(2);
    await search.fill('packing');
    await expect.poll(() => results.count()).toBe(1);
    await results.click();
    await expect.poll(() => app.title()).toBe('Plan for Monday Trip and more');
    expect(await search.inputValue()).toBe('');
  });

  it('deletes a block after asking', async () => {
    await app.block(1).hover();
    await app.block(1).getByRole('button', { name: 'Delete block' }).click();
    expect(await app.promptTitle()).toBe('Delete this block?');
    await app.answerPrompt();
    await expect.poll(() => app.blocks().count()).toBe(2);
    const file = await app.thoughtFile('Plan for Monday Trip and more');
    expect(file.blocks.map((block) => block.content)).toEqual([
      'Plan for *Monday* [[Journey]] and more words here',
      'Third line one\nline two [[Packing]]',
    ]);
  });

  it('attaches a picture that is still there after a reload', async () => {
    await app
      .byId('attachment-picker')
      .setInputFiles({ name: 'dot.png', mimeType: 'image/png', buffer: tinyPng });
    await expect.poll(() => app.byId('pending-attachments').textContent()).toBe('dot.png');
    await app.page.getByRole('button', { name: 'Send thought' }).click();
    await app.block(2).waitFor();
    await shell.settled();
    const file = await app.thoughtFile('Plan for Monday Trip and more');
    const dataUrl = `data:image/png;base64,${tinyPng.toString('base64')}`;
    expect(file.blocks[2]).toMatchObject({ content: '', attachments: [{ name: 'dot.png', data: dataUrl }] });

    await shell.reload();
    await app.openFromList('Plan for Monday Trip and more');
    const image = app.block(2).locator('img.attachment-image');
    expect(await image.getAttribute('src')).toBe(dataUrl);
    await expect.poll(() => image.evaluate((img) => (img as HTMLImageElement).naturalWidth)).toBe(2);
    await saveScreenshot(app.page, 'thoughts-attachment');

    // Recognition goes through the desktop host; a plain browser has none and says so.
    await app.block(2).getByRole('button', { name: 'Recognize text: dot.png' }).click();
    await expect
      .poll(() => app.byId('error-text').textContent())
      .toBe('Link your Kavilo account in Settings to use AI.');
    await app.byId('dismiss-error').click();
    expect((await app.thoughtFile('Plan for Monday Trip and more')).blocks[2]?.content).toBe('');
  });

  it('refuses an unsupported file and keeps the pending list', async () => {
    await app
      .byId('attachment-picker')
      .setInputFiles({ name: 'doc.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4') });
    await expect
      .poll(() => app.byId('error-text').textContent())
      .toBe('Поддерживаются JPG, PNG, WebP, GIF, MP3, M4A, WAV, OGG и WebM. / Unsupported file format.');
    expect(await app.byId('pending-attachments').count()).toBe(0);
    await app.byId('dismiss-error').click();
  });

  it('deletes a thought after asking', async () => {
    await app.row('Journey').hover();
    await app.row('Journey').getByRole('button', { name: 'Delete Journey' }).click();
    expect(await app.promptTitle()).toBe('Delete “Journey”?');
    await app.answerPrompt();
    await app.row('Journey').waitFor({ state: 'detached' });
    expect([...(await app.thoughtFiles()).keys()]).toEqual(['Plan for Monday Trip and more']);
  });

  it('speaks Russian, the attachment controls through their own pairs', async () => {
    await shell.openSettings();
    await shell.byId('language-select').selectOption('ru');
    await shell.closeSettings();
    await expect
      .poll(() => app.page.locator('.thought-heading .eyebrow').textContent())
      .toBe('ВАШЕ ПРОСТРАНСТВО МЫСЛЕЙ');
    expect(await app.byId('thought-meta').textContent()).toMatch(/^3 блока · Начато \d+ \p{L}+$/u);
    expect(await app.page.getByRole('button', { name: 'Фото / аудио' }).count()).toBe(1);
    expect(await app.page.getByRole('button', { name: 'Голосовое' }).count()).toBe(1);
    expect(await app.byId('composer').getAttribute('placeholder')).toBe('Напишите мысль...');
    expect(await app.byId('properties').locator('.panel-heading').textContent()).toBe('СВОЙСТВА');
    await saveScreenshot(app.page, 'thoughts-russian');
    expect(shell.errors).toEqual([]);
  });
});
